// The toolkit of a real session: Qt's file dialog, message box and beep. The file dialog is
// Qt's own, never the desktop's, so its texts follow Qt's translation (installQtTranslation).
#pragma once

#include "ui/toolkit.h"

namespace zelmora {

class QtToolkit final : public Toolkit {
 public:
  // Qt's file dialog saves its history and last folder in the user's QtProject settings when it
  // closes and reads them when it opens. The editor keeps no settings, so from here on the
  // process's user settings point where nothing can be read or written.
  QtToolkit();

  [[nodiscard]] std::optional<QString> chooseExistingFile(
      QWidget* parent, const OpenDialogRequest& request) override;
  void showMessage(QWidget* parent, const QString& title, const QString& text) override;
  void beep() override;
};

// The text with each carriage return, or carriage return and line feed, as one line feed.
[[nodiscard]] QString lineBreaksAsLineFeeds(const QString& text);

}  // namespace zelmora
