#include <QApplication>

#include "ui/editor_window.h"
#include "ui/qt_toolkit.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  zelmora::QtToolkit toolkit;
  zelmora::EditorWindow window(toolkit);
  window.show();
  return QApplication::exec();
}
