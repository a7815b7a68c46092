#include <QApplication>

#include "ui/editor_window.h"
#include "ui/messages.h"
#include "ui/qt_toolkit.h"
#include "ui/qt_translation.h"

int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  zelmora::installQtTranslation(application);
  zelmora::useSystemMessageLanguage();
  zelmora::QtToolkit toolkit;
  zelmora::EditorWindow window(toolkit);
  window.show();
  return QApplication::exec();
}
