/*
 * Starts the editor. The command line is read first and may end the run with its own status before
 * a Qt object exists; a file it names is opened once the window is shown.
 */
#include <QApplication>

#include "ui/command_line.h"
#include "ui/editor_window.h"
#include "ui/messages.h"
#include "ui/qt_toolkit.h"
#include "ui/qt_translation.h"

int main(int argc, char* argv[]) {
  const zelmora::StartRequest start = zelmora::readCommandLine(argc, argv);
  if (start.exitStatus) {
    return *start.exitStatus;
  }
  int qtArgc = 1;  // every argument was the editor's: none is left for Qt to read
  QApplication application(qtArgc, argv);
  zelmora::installQtTranslation(application);
  zelmora::useSystemMessageLanguage();
  zelmora::QtToolkit toolkit;
  zelmora::EditorWindow window(toolkit);
  window.show();
  if (start.file) {
    window.openPath(*start.file);
  }
  return QApplication::exec();
}
