/*
 * Plays the user's part: each dialog takes the oldest queued answer, while requests and messages
 * are kept in call order for the test to read later.
 */
#include "tests/ui/scripted_toolkit.h"

namespace zelmora::test {

std::optional<QString> ScriptedToolkit::chooseExistingFile(QWidget* /*parent*/,
                                                           const OpenDialogRequest& request) {
  // Recorded before an answer is looked up, so a cancelled dialog is listed too.
  m_dialogs.push_back(request);
  if (m_answers.empty()) {
    return std::nullopt;
  }
  const QString answer = m_answers.front();
  m_answers.pop_front();
  if (answer.isEmpty()) {
    return std::nullopt;
  }
  return answer;
}

void ScriptedToolkit::showMessage(QWidget* /*parent*/, const QString& title, const QString& text) {
  m_messages.push_back({title, text});
}

void ScriptedToolkit::handlePendingEvents() {
  ++m_workSteps;
  if (m_duringWork) {
    m_duringWork(m_workSteps);
  }
  Toolkit::handlePendingEvents();
}

}  // namespace zelmora::test
