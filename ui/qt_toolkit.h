// The toolkit of a real session: Qt's file dialog, message box and beep.
#pragma once

#include "ui/toolkit.h"

namespace zelmora {

class QtToolkit final : public Toolkit {
 public:
  [[nodiscard]] std::optional<QString> chooseExistingFile(
      QWidget* parent, const OpenDialogRequest& request) override;
  void showMessage(QWidget* parent, const QString& title, const QString& text) override;
  void beep() override;
};

// The text with each carriage return, or carriage return and line feed, as one line feed.
[[nodiscard]] QString lineBreaksAsLineFeeds(const QString& text);

}  // namespace zelmora
