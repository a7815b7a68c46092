// The window's controls, built from the layout table, for the handlers and the searches.
#pragma once

#include <array>

#include "model/format.h"

class QAction;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPushButton;
class QWidget;

namespace zelmora {

class ListBox;

struct FormControls {
  QFrame* cover = nullptr;  // ZASLONKA
  QGroupBox* frame2 = nullptr;
  QGroupBox* frame3 = nullptr;
  QGroupBox* frame4 = nullptr;
  ListBox* list1 = nullptr;
  ListBox* list2 = nullptr;
  std::array<QLabel*, format::kPartValueCount> valu{};
  std::array<QLineEdit*, format::kPartValueCount> pravo{};
  std::array<QLabel*, format::kObjectValueCount> valu2{};
  std::array<QLineEdit*, format::kObjectValueCount> levo{};
  QLineEdit* find1 = nullptr;
  QLineEdit* find2 = nullptr;
  QPushButton* command1 = nullptr;
  QPushButton* command2 = nullptr;
  QPushButton* command4 = nullptr;
  QPushButton* command5 = nullptr;
  QPushButton* command6 = nullptr;
  std::array<QLabel*, 3> label3{};
  QLabel* label4 = nullptr;
  QLineEdit* kX = nullptr;
  QLineEdit* kY = nullptr;
  QLineEdit* kZ = nullptr;
  QLineEdit* pog = nullptr;
  QWidget* shape1 = nullptr;
  QWidget* mpb = nullptr;
  QMenu* opp = nullptr;
  QAction* opf = nullptr;
  QAction* pro = nullptr;
};

// Creates every control of the layout table on client, which becomes the client area, and the
// menus on menuBar.
[[nodiscard]] FormControls buildForm(QWidget& client, QMenuBar& menuBar);

// Twips of the layout table as logical pixels, 15 twips to a pixel.
[[nodiscard]] int twipsToPixels(int twips);

}  // namespace zelmora
