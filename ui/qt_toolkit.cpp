#include "ui/qt_toolkit.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QSettings>
#include <QTreeView>

namespace zelmora {

namespace {

// A file, not a folder: settings files below it can be neither created nor found.
const QString kNoSettingsFolder = QStringLiteral("/dev/null");

}  // namespace

QtToolkit::QtToolkit() {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, kNoSettingsFolder);
}

std::optional<QString> QtToolkit::chooseExistingFile(QWidget* parent,
                                                     const OpenDialogRequest& request) {
  QFileDialog dialog(parent, request.title, QString(), request.filter);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  // The Russian sizes, types and dates are longer than the columns Qt gives them; each column
  // takes the width of its texts, and the dialog room for the names beside them.
  if (auto* files = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
    files->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  }
  dialog.resize(dialog.sizeHint().width() * 5 / 4, dialog.sizeHint().height());
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return std::nullopt;
  }
  return dialog.selectedFiles().constFirst();
}

void QtToolkit::showMessage(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, lineBreaksAsLineFeeds(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  // A box that comes up in the middle of busy work is answered with the ordinary pointer.
  const bool busy = QGuiApplication::overrideCursor() != nullptr;
  if (busy) {
    QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
  }
  box.exec();
  if (busy) {
    QGuiApplication::restoreOverrideCursor();
  }
}

void QtToolkit::beep() {
  QApplication::beep();
}

QString lineBreaksAsLineFeeds(const QString& text) {
  QString result = text;
  result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return result;
}

}  // namespace zelmora
