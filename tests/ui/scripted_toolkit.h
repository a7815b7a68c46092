// A toolkit for tests: answers the next file dialogs from a script and records what the window
// showed and sounded.
#pragma once

#include <QString>
#include <deque>
#include <optional>
#include <vector>

#include "ui/toolkit.h"

namespace zelmora::test {

struct ShownMessage {
  QString title;
  QString text;
};

class ScriptedToolkit final : public Toolkit {
 public:
  // The answer of the next dialog: a path; an empty path is a cancel, as is a dialog that
  // finds no answer left.
  void answerNextDialog(const QString& path) { m_answers.push_back(path); }
  void cancelNextDialog() { m_answers.push_back(QString()); }

  [[nodiscard]] std::optional<QString> chooseExistingFile(
      QWidget* parent, const OpenDialogRequest& request) override;
  void showMessage(QWidget* parent, const QString& title, const QString& text) override;
  void beep() override { ++m_beeps; }

  [[nodiscard]] const std::vector<OpenDialogRequest>& dialogs() const { return m_dialogs; }
  [[nodiscard]] const std::vector<ShownMessage>& messages() const { return m_messages; }
  [[nodiscard]] int beeps() const { return m_beeps; }

 private:
  std::deque<QString> m_answers;
  std::vector<OpenDialogRequest> m_dialogs;
  std::vector<ShownMessage> m_messages;
  int m_beeps = 0;
};

}  // namespace zelmora::test
