// The window's seam to the system dialogs: the file-open dialog, the message box and the beep.
// The window gets one in its constructor, so tests can answer the dialog and hear the beep.
#pragma once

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
};

}  // namespace zelmora
