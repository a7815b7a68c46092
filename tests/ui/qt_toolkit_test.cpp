// The real session's dialogs, opened from the window: Qt's file dialog and message box speak
// Russian under an English system locale, and using the file dialog leaves no settings behind.
#include "ui/qt_toolkit.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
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
  TempDir home;
  std::filesystem::path config = home.path() / "config";
};

UserFolders* g_folders = nullptr;

// Runs answer on the next modal dialog of type T once it shows, while the caller's flow waits.
template <typename T>
void whenModal(std::function<void(T&)> answer) {
  auto* poll = new QTimer(qApp);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      poll->deleteLater();
      poll->stop();
      answer(*dialog);
    }
  });
  poll->start(10);
}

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
      ownDialog = dialog.testOption(QFileDialog::DontUseNativeDialog);
      seen << dialog.windowTitle() << childText(dialog, "lookInLabel")
           << childText(dialog, "fileNameLabel") << childText(dialog, "fileTypeLabel");
      if (const auto* filter = dialog.findChild<QComboBox*>("fileTypeCombo")) {
        seen << filter->currentText();
      }
      if (const auto* buttons = dialog.findChild<QDialogButtonBox*>("buttonBox")) {
        seen << buttonTexts(*buttons);
      }
      dialog.reject();
    });
    window.controls().opf->trigger();
    QVERIFY(ownDialog);
    QCOMPARE(seen, (QStringList{"Открыть файл cache.bin", "Перейти к:", "&Имя файла:",
                                "Типы файлов:", "Файлы cache.bin (*.bin)", "&Открыть", "Отмена"}));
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
    std::optional<Qt::CursorShape> pointer;
    whenModal<QMessageBox>([&](QMessageBox& box) {
      const QCursor* cursor = QGuiApplication::overrideCursor();
      pointer = cursor != nullptr ? cursor->shape() : Qt::BlankCursor;
      box.button(QMessageBox::Ok)->click();
    });
    window.controls().command6->click();
    QCOMPARE(pointer, std::optional(Qt::ArrowCursor));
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
    QCOMPARE(filesBelow(g_folders->home.path()), QStringList());
  }
};

}  // namespace
}  // namespace zelmora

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
