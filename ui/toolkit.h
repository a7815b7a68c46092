// The window's seam to the system: the file-open dialog, the message box, the beep and the event
// loop that long work lets run. The window gets one in its constructor, so tests can answer the
// dialog, hear the beep and act in the middle of a long piece of work.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <optional>

class QWidget;

namespace zelmora {

struct OpenDialogRequest {
  QString title;
  // Qt's filter syntax: a description followed by its patterns in parentheses.
  QString filter;
};

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Shows a modal open dialog that accepts only an existing file. The chosen path, or no
  // value when the user cancels.
  [[nodiscard]] virtual std::optional<QString> chooseExistingFile(
      QWidget* parent, const OpenDialogRequest& request) = 0;
  // A modal box with one OK button and no icon. The text is plain text, never markup; a
  // carriage return starts a new line.
  virtual void showMessage(QWidget* parent, const QString& title, const QString& text) = 0;
  // The system's default sound.
  virtual void beep() = 0;
  // Handles the events pending in the event loop and returns, from inside a long piece of work
  // (BusyWork, which drops the user's input to the window meanwhile).
  virtual void handlePendingEvents() { QCoreApplication::processEvents(); }
};

}  // namespace zelmora
