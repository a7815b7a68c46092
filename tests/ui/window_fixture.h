// A window on a scripted toolkit, with the helpers the window tests share.
#pragma once

#include <QGroupBox>
#include <QLineEdit>
#include <QStringList>
#include <memory>
#include <string>

#include "model/file_system.h"
#include "tests/support/temp_file.h"
#include "tests/ui/scripted_toolkit.h"
#include "ui/editor_window.h"
#include "ui/list_box.h"

namespace zelmora::test {

struct WindowFixture {
  explicit WindowFixture(FileSystem& fileSystem = FileSystem::system())
      : window(std::make_unique<EditorWindow>(toolkit, fileSystem)) {}

  // Runs the open flow with the dialog answering path.
  void open(const std::string& path) {
    toolkit.answerNextDialog(QString::fromStdString(path));
    window->openFlow();
  }

  [[nodiscard]] const FormControls& controls() const { return window->controls(); }

  TempDir dir;
  ScriptedToolkit toolkit;
  std::unique_ptr<EditorWindow> window;
};

[[nodiscard]] QStringList rows(const QListWidget& list);
template <std::size_t N>
[[nodiscard]] QStringList texts(const std::array<QLineEdit*, N>& boxes) {
  QStringList result;
  for (const QLineEdit* box : boxes) {
    result.append(box->text());
  }
  return result;
}
// Everything the window shows that a flow may change, for comparing before and after.
[[nodiscard]] QStringList snapshot(const EditorWindow& window);

}  // namespace zelmora::test
