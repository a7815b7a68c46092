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

// Each control keeps its name in the layout table; the comment says what it is on screen.
struct FormControls {
  QFrame* cover = nullptr;      // ZASLONKA: hides the whole client area until a file is open
  QGroupBox* frame2 = nullptr;  // the left frame, the parts: "Части: N"
  QGroupBox* frame3 = nullptr;  // the right frame, the objects: "Объекты: N"
  QGroupBox* frame4 = nullptr;  // "Поиск", the coordinate search, low in frame3 beside list2
  ListBox* list1 = nullptr;     // the list of parts
  ListBox* list2 = nullptr;     // the objects of the selected part
  // The part's slot captions, and beside each the box of its value.
  std::array<QLabel*, format::kPartValueCount> valu{};
  std::array<QLineEdit*, format::kPartValueCount> pravo{};
  // The object's slot captions, and beside each the box of its value; the separator's caption
  // is hidden and its box shows the separator's name.
  std::array<QLabel*, format::kObjectValueCount> valu2{};
  std::array<QLineEdit*, format::kObjectValueCount> levo{};
  QLineEdit* find1 = nullptr;       // a name to find in list1, under it
  QLineEdit* find2 = nullptr;       // a name to find in list2, under it
  QPushButton* command1 = nullptr;  // "Сохранить изменения" of the part's values
  QPushButton* command2 = nullptr;  // "Сохранить изменения" of the object's values
  QPushButton* command4 = nullptr;  // "Найти" beside find1: selects the next part named so
  QPushButton* command5 = nullptr;  // "Найти" beside find2: selects the next object named so
  QPushButton* command6 = nullptr;  // "Найти" in frame4: the next object at kX, kY, kZ within pog
  std::array<QLabel*, 3> label3{};  // the captions "X", "Y", "Z" over kX, kY, kZ
  QLabel* label4 = nullptr;         // the caption "Погрешность" beside pog
  QLineEdit* kX = nullptr;          // the coordinates the search looks for
  QLineEdit* kY = nullptr;
  QLineEdit* kZ = nullptr;
  QLineEdit* pog = nullptr;   // the search's tolerance, two characters at most
  QWidget* shape1 = nullptr;  // the grey track of the search's progress bar
  QWidget* mpb = nullptr;     // the red progress bar over shape1
  QMenu* opp = nullptr;       // the menu "Открыть"
  QAction* opf = nullptr;     // its item "cache.bin", which opens a file
  QAction* pro = nullptr;     // "О программе" on the menu bar
};

// Creates every control of the layout table on client, which becomes the client area, and the
// menus on menuBar.
[[nodiscard]] FormControls buildForm(QWidget& client, QMenuBar& menuBar);

// Twips of the layout table as logical pixels, 15 twips to a pixel.
[[nodiscard]] int twipsToPixels(int twips);

}  // namespace zelmora
