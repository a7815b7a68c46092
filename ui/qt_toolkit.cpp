#include "ui/qt_toolkit.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace zelmora {

std::optional<QString> QtToolkit::chooseExistingFile(QWidget* parent,
                                                     const OpenDialogRequest& request) {
  QString path = QFileDialog::getOpenFileName(parent, request.title, QString(), request.filter);
  if (path.isEmpty()) {
    return std::nullopt;
  }
  return path;
}

void QtToolkit::showMessage(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, lineBreaksAsLineFeeds(text), QMessageBox::Ok, parent);
  box.setTextFormat(Qt::PlainText);
  box.exec();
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
