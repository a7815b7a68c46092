// A toolkit for tests: answers the next file dialogs from a script, records what the window
// showed and sounded, and acts at the steps of long work before the real event loop runs.
#pragma once

#include <QString>
#include <deque>
#include <functional>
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
  // Counts the step, runs the action given to duringWork with its number (from 1), then lets
  // the real event loop handle what is pending.
  void handlePendingEvents() override;

  void duringWork(std::function<void(int step)> action) { m_duringWork = std::move(action); }
  // How many steps long work has made.
  [[nodiscard]] int workSteps() const { return m_workSteps; }

  [[nodiscard]] const std::vector<OpenDialogRequest>& dialogs() const { return m_dialogs; }
  [[nodiscard]] const std::vector<ShownMessage>& messages() const { return m_messages; }
  [[nodiscard]] int beeps() const { return m_beeps; }

 private:
  std::deque<QString> m_answers;
  std::vector<OpenDialogRequest> m_dialogs;
  std::vector<ShownMessage> m_messages;
  int m_beeps = 0;
  std::function<void(int)> m_duringWork;
  int m_workSteps = 0;
};

}  // namespace zelmora::test
