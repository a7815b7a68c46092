// The real session's dialogs, opened from the window: Qt's file dialog and message box speak
// Russian under an English system locale, and using the file dialog leaves no settings behind.
#include "ui/qt_toolkit.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <filesystem>
#include <functional>
#include <optional>

#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"
#include "ui/editor_window.h"
#include "ui/form.h"
#include "ui/qt_translation.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::TempDir;

// The home and configuration folders the process sees, set before Qt starts.
struct UserFolders {
  // home has to stay ahead of config: members are initialised in the order of declaration, and
  // config is built from home's path.
  TempDir home;
  std::filesystem::path config = home.path() / "config";
};

// Points at an object owned by main, which sets it before any test runs and keeps it alive until
// the tests are done.
UserFolders* g_folders = nullptr;

// Runs answer on the next modal dialog of type T once it shows, while the caller's flow waits.
template <typename T>
void whenModal(std::function<void(T&)> answer) {
  // Must be called before the dialog opens, since opening it blocks the caller. The timer then
  // fires inside the dialog's own event loop. The answer has to close the dialog, or the caller
  // never gets control back.
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    // A modal window of another type is left alone and the polling goes on, so a wait for a
    // message box can be set up while a file dialog is still open.
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      poll->deleteLater();
      // Stopped before the answer runs, because an answer may spin the event loop itself, by
      // waiting or by opening a second box, and a running timer would then answer the same dialog
      // twice. deleteLater keeps the timer alive while its own handler is still on the stack.
      poll->stop();
      answer(*dialog);
    }
  });
  poll->start(10);
}

// A missing label gives a text such as "<no lookInLabel>", so the comparison in the test fails
// with a readable hint instead of a null pointer.
QString childText(const QWidget& parent, const char* name) {
  if (const auto* label = parent.findChild<QLabel*>(name)) {
    return label->text();
  }
  return QStringLiteral("<no %1>").arg(QLatin1String(name));
}

QStringList buttonTexts(const QDialogButtonBox& buttons) {
  QStringList result;
  for (const QAbstractButton* button : buttons.buttons()) {
    result.append(button->text());
  }
  return result;
}

// Chooses path in the window's file dialog, as the user types it and presses the button.
void openInDialog(EditorWindow& window, const QString& path) {
  // The path is captured by value because the answer is stored in the timer and runs later, from
  // the event loop.
  whenModal<QFileDialog>([path](QFileDialog& dialog) {
    if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) {
      name->setText(path);
    }
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox")) {
      buttons->button(QDialogButtonBox::Open)->click();
    }
  });
  window.controls().opf->trigger();
}

// Folders are not counted, so the configuration folder that main creates in advance does not make
// the result non-empty.
QStringList filesBelow(const std::filesystem::path& folder) {
  QStringList files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.is_directory()) {
      continue;
    }
    files.append(QString::fromStdString(entry.path().string()));
  }
  return files;
}

// The tests share one process and one home folder, and run in the order they are declared.
// fileDialogKeepsNoSettings has to stay last to cover the dialogs of the others.
class QtToolkitTest : public QObject {
  Q_OBJECT

 private slots:
  void fileDialogSpeaksRussian() {
    QtToolkit toolkit;
    EditorWindow window(toolkit);
    window.show();
    QStringList seen;
    bool ownDialog = false;
    whenModal<QFileDialog>([&](QFileDialog& dialog) {
      // The child widgets looked up below exist only in Qt's own dialog, not in a native one, so
      // this option is noted along with the texts.
      ownDialog = dialog.testOption(QFileDialog::DontUseNativeDialog);
      seen << dialog.windowTitle() << childText(dialog, "lookInLabel")
           << childText(dialog, "fileNameLabel") << childText(dialog, "fileTypeLabel");
      if (const auto* filter = dialog.findChild<QComboBox*>("fileTypeCombo")) {
        seen << filter->currentText();
      }
      if (const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox")) {
        seen << buttonTexts(*buttons);
      }
      // Only texts are collected while the dialog is open; the checks follow after the trigger. A
      // failing QCOMPARE returns from the enclosing function, which here would be the lambda, and
      // would leave the dialog open.
      dialog.reject();
    });
    window.controls().opf->trigger();
    QVERIFY(ownDialog);
    QCOMPARE(seen, (QStringList{"Открыть файл cache.bin", "Перейти к:", "&Имя файла:",
                                "Типы файлов:", "Файлы cache.bin (*.bin)", "&Открыть", "Отмена"}));
    QVERIFY(!window.isFileLoaded());
  }

  // Each text of the size, type and date columns is drawn whole, with the style's margins.
  void fileDialogColumnsFitTheirTexts() {
    TempDir dir;
    // The large size and the long name below put pressure on the column widths. With the folder
    // they make the three rows that the answer waits for.
    dir.write("cache.bin", std::string(213'000, '\0'));
    dir.write("a file whose name is rather long for the dialog.bin", "x");
    std::filesystem::create_directory(dir.path() / "folder");
    QtToolkit toolkit;
    EditorWindow window(toolkit);
    window.show();
    QStringList cut;  // the texts drawn cut short
    int checked = 0;
    whenModal<QFileDialog>([&](QFileDialog& dialog) {
      dialog.setDirectory(QString::fromStdString(dir.path().string()));
      const auto* files = dialog.findChild<QTreeView*>("treeView");
      if (files == nullptr ||
          !QTest::qWaitFor([files] { return files->model()->rowCount(files->rootIndex()) == 3; })) {
        dialog.reject();
        return;
      }
      // Lets the layout work that the new rows have queued finish before any width is measured.
      QCoreApplication::processEvents();
      // The style's margin plus one pixel, on both sides of the text. With a style margin of 2
      // this makes 2 * (2 + 1) = 6 pixels.
      const int margin = 2 * (files->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1);
      for (int row = 0; row < 3; ++row) {
        // Column 0 holds the name and is left out; columns 1 to 3 are size, type and date. Three
        // rows of three cells give the 9 checks expected below.
        for (int column = 1; column < 4; ++column) {
          const QString text =
              files->model()->index(row, column, files->rootIndex()).data().toString();
          if (files->header()->sectionSize(column) <
              files->fontMetrics().horizontalAdvance(text) + margin) {
            cut << text;
          }
          ++checked;
        }
      }
      dialog.reject();
    });
    window.controls().opf->trigger();
    QCOMPARE(checked, 9);
    QCOMPARE(cut, QStringList());
  }

  // Qt's own box for a name that is no file speaks Russian down to its button.
  void fileNotFoundBoxSaysOk() {
    TempDir dir;
    QtToolkit toolkit;
    EditorWindow window(toolkit);
    window.show();
    QStringList seen;
    whenModal<QFileDialog>([&](QFileDialog& dialog) {
      // Set up before the Return key is sent, because that key press opens the box and does not
      // return until the box is closed.
      whenModal<QMessageBox>([&](QMessageBox& box) {
        // The second line of the box's text; value gives an empty string instead of failing if
        // there is none.
        seen << box.text().split(QLatin1Char('\n')).value(1);
        for (const QAbstractButton* button : box.buttons()) {
          seen << button->text();
        }
        box.button(QMessageBox::Ok)->click();
      });
      if (auto* name = dialog.findChild<QLineEdit*>("fileNameEdit")) {
        name->setText(QString::fromStdString((dir.path() / "missing.bin").string()));
        QTest::keyClick(name, Qt::Key_Return);
      }
      // The file dialog is still open once the box is gone, so it has to be closed for the trigger
      // to return.
      dialog.reject();
    });
    window.controls().opf->trigger();
    QCOMPARE(seen, (QStringList{"Файл не найден.", "ОК"}));
    QVERIFY(!window.isFileLoaded());
  }

  void messageBoxButtonIsRussian() {
    QtToolkit toolkit;
    EditorWindow window(toolkit);
    window.show();
    QStringList seen;
    whenModal<QMessageBox>([&](QMessageBox& box) {
      for (const QAbstractButton* button : box.buttons()) {
        seen << button->text();
      }
      box.button(QMessageBox::Ok)->click();
    });
    window.controls().pro->trigger();
    QCOMPARE(seen, QStringList{"ОК"});
  }

  // The listing of a match's part fails inside a search pass, which shows the busy cursor.
  void aBoxDuringASearchHasTheOrdinaryPointer() {
    TempDir dir;
    CacheBuilder builder;
    // The first object can be read and the second has a negative name length. The file itself
    // still opens, and the error comes up only when the objects of this part are listed.
    builder.part({.name = "p", .objects = {{.name = "match"}, {.name = "bad", .nameLength = -1}}});
    const QString path = QString::fromStdString(dir.write("cache.bin", builder.bytes()));
    QtToolkit toolkit;
    EditorWindow window(toolkit);
    window.show();
    openInDialog(window, path);
    QVERIFY(window.isFileLoaded());
    for (QLineEdit* box : {window.controls().kX, window.controls().kY, window.controls().kZ,
                           window.controls().pog}) {
      box->setText(QStringLiteral("0"));
    }
    // Keeps three outcomes apart: empty if no box appeared, BlankCursor if the box had no override
    // cursor, and otherwise the shape the user saw.
    std::optional<Qt::CursorShape> pointer;
    whenModal<QMessageBox>([&](QMessageBox& box) {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      pointer = cursor != nullptr ? cursor->shape() : Qt::BlankCursor;
      box.button(QMessageBox::Ok)->click();
    });
    window.controls().command6->click();
    QCOMPARE(pointer, std::optional(Qt::ArrowCursor));
    // After the search no override may be left on the stack, or the whole application would keep a
    // wrong pointer.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }

  // Also covers the dialogs the cases before opened and closed.
  void fileDialogKeepsNoSettings() {
    TempDir dir;
    CacheBuilder builder;
    builder.part({.name = "first"});
    const QString path = QString::fromStdString(dir.write("cache.bin", builder.bytes()));
    QtToolkit toolkit;
    EditorWindow window(toolkit);
    window.show();
    openInDialog(window, path);
    QVERIFY(window.isFileLoaded());
    // The configuration folder lies inside home, so this one search covers both places.
    QCOMPARE(filesBelow(g_folders->home.path()), QStringList());
  }
};

}  // namespace
}  // namespace zelmora

// Written out instead of QTEST_MAIN because the environment has to be set before QApplication
// exists. The folders are declared first and so destroyed last: anything Qt writes while it shuts
// down still lands in the temporary home.
int main(int argc, char* argv[]) {
  zelmora::UserFolders folders;
  std::filesystem::create_directory(folders.config);
  zelmora::g_folders = &folders;
  qputenv("HOME", QByteArray::fromStdString(folders.home.path().string()));
  qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folders.config.string()));
  QApplication application(argc, argv);
  zelmora::installQtTranslation(application);
  zelmora::QtToolkitTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "qt_toolkit_test.moc"
