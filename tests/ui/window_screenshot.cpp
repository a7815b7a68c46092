// Writes the two screenshots of the README: the window as it starts, and browsing a file.
#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "tests/ui/scripted_toolkit.h"
#include "ui/editor_window.h"

// Exits with 2 for a wrong argument count and with 1 if loading or saving an image fails.
int main(int argc, char* argv[]) {
  QApplication application(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s CACHE_FILE EMPTY_PNG BROWSING_PNG\n", argv[0]);
    return 2;
  }
  zelmora::test::ScriptedToolkit toolkit;
  zelmora::EditorWindow window(toolkit);
  window.show();
  if (!window.grab().save(QString::fromLocal8Bit(argv[2]))) {
    return 1;
  }
  // The answer has to be queued before openFlow asks for it.
  toolkit.answerNextDialog(QString::fromLocal8Bit(argv[1]));
  window.openFlow();
  window.selectPart(0);
  window.selectObject(1);
  // Checked after the selections, so a message raised by any of the three steps fails the run.
  if (!window.isFileLoaded() || !toolkit.messages().empty()) {
    std::fprintf(stderr, "%s did not load\n", argv[1]);
    return 1;
  }
  return window.grab().save(QString::fromLocal8Bit(argv[3])) ? 0 : 1;
}
