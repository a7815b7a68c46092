/*
 * Holds the place, text and look of the window's controls as rows of ControlSpec, built on the
 * first call of formLayout() and shared from then on. The order of rows carries meaning: buildForm
 * creates widgets in this order, and of two overlapping siblings Qt draws the later one on top.
 * The value groups take their lengths from model/format.h, the same constants that size the arrays
 * of FormControls, so each array element finds its row.
 */
#include "ui/form_layout.h"

#include "model/format.h"
#include "search/coordinate_search.h"
#include "text/slot_captions.h"

namespace zelmora {

namespace {

// One row is 24 pixels; a box of 285 twips takes 19 of them and leaves a gap of 5.
constexpr int kRowStep = 360;
constexpr int kFirstRowTop = 360;
constexpr int kPartBoxCount = format::kPartValueCount;
constexpr int kObjectBoxCount = format::kObjectValueCount;

// The separator has no row, so the slots after it move up by one.
int objectRowTop(int slot) {
  // Slot kSeparatorSlot + 1 gets row kSeparatorSlot, which closes the gap.
  int row = slot < format::kSeparatorSlot ? slot : slot - 1;
  return kFirstRowTop + kRowStep * row;
}

// The rows are filled by position in the order of ControlSpec's fields, and fields left off at the
// end keep their defaults. Left and top count from the container's corner, not from the client
// area's.
std::vector<ControlSpec> buildLayout() {
  using enum ControlKind;
  using enum Container;
  std::vector<ControlSpec> table = {
      {"Frame2", -1, Frame, Client, 0, 120, 5535, 7695, "", Ink::DarkRed, Face::Bold},
      {"List1", -1, List, Frame2, 120, 360, 2535, 6300, "", Ink::Navy, Face::Bold},
  };
  for (int i = 0; i < kPartBoxCount; ++i) {
    // Slot 3 sits at 360 + 360 * 3 = 1440 twips, or 96 pixels.
    int top = kFirstRowTop + kRowStep * i;
    table.push_back({"valu", i, Label, Frame2, 2760, top, 735, 255, "", Ink::Navy, Face::Window,
                     Align::Centre});
    table.push_back({"PRAVO", i, TextBox, Frame2, 3600, top, 1695, 285, "", Ink::Navy, Face::Window,
                     Align::Centre});
  }
  table.insert(table.end(),
               {
                   {"find1", -1, TextBox, Frame2, 120, 6800, 1695, 285, "", Ink::Purple},
                   {"Command4", -1, Button, Frame2, 1920, 6800, 735, 280, "Найти", Ink::Default,
                    Face::Bold, Align::Centre},
                   {"Command1", -1, Button, Frame2, 120, 7200, 5295, 375, "Сохранить изменения",
                    Ink::Default, Face::Bold, Align::Centre},
                   {"Frame3", -1, Frame, Client, 5640, 120, 5415, 7695, "Вложенные объекты",
                    Ink::DarkRed, Face::Bold},
                   {"List2", -1, List, Frame3, 120, 360, 2415, 6300, "", Ink::DarkGrey, Face::Bold},
               });
  for (int i = 0; i < kObjectBoxCount; ++i) {
    // The separator keeps its two rows in the table although both are hidden, so that an index in
    // valu2 and LEVO equals the slot number and fillGroup finds every index.
    bool separator = i == format::kSeparatorSlot;
    int top = separator ? 0 : objectRowTop(i);
    // The separator's label is hidden and empty; its box holds the separator's name.
    std::string caption = separator ? std::string() : objectSlotCaption(i);
    // The 0 before separator is maxLength, written out because hidden follows it.
    table.push_back({"valu2", i, Label, Frame3, 2640, top, 855, 255, caption, Ink::Default,
                     Face::Window, Align::Centre, 0, separator});
    table.push_back({"LEVO", i, TextBox, Frame3, 3600, top, 1695, 285, "", Ink::Default,
                     Face::Window, Align::Centre, 0, separator});
  }
  // The order matters here. Frame4 precedes its contents. mpb follows Shape1 at the same left and
  // top, so it lies over the track, and its width of 0 shows no progress at first. ZASLONKA comes
  // last to lie over Frame2 and Frame3; it ends at 11055 across and -120 + 7935 = 7815 down, just
  // where Frame3 ends.
  table.insert(
      table.end(),
      {
          {"Frame4", -1, Frame, Frame3, 2640, 5040, 2655, 2055, "Поиск"},
          {"Label3", 0, Label, Frame4, 240, 240, 255, 255, "X", Ink::Default, Face::Window,
           Align::Centre},
          {"Label3", 1, Label, Frame4, 1080, 240, 255, 255, "Y", Ink::Default, Face::Window,
           Align::Centre},
          {"Label3", 2, Label, Frame4, 1920, 240, 255, 255, "Z", Ink::Default, Face::Window,
           Align::Centre},
          {"kX", -1, TextBox, Frame4, 120, 480, 735, 285, "0", Ink::Purple, Face::Window,
           Align::Centre},
          {"kY", -1, TextBox, Frame4, 960, 480, 735, 285, "0", Ink::Purple, Face::Window,
           Align::Centre},
          {"kZ", -1, TextBox, Frame4, 1800, 480, 735, 285, "0", Ink::Purple, Face::Window,
           Align::Centre},
          {"Label4", -1, Label, Frame4, 600, 900, 1095, 255, "Погрешность"},
          {"pog", -1, TextBox, Frame4, 1800, 820, 735, 285, "0", Ink::Purple, Face::Window,
           Align::Centre, 2},
          {"Command6", -1, Button, Frame4, 120, 1200, 2415, 495, "Найти", Ink::Default,
           Face::BoldLarge, Align::Centre},
          {"Shape1", -1, Rectangle, Frame4, 120, 1800, kProgressTrackTwips, 120, "", Ink::Grey},
          {"mpb", -1, Rectangle, Frame4, 120, 1800, 0, 120, "", Ink::Red},
          {"find2", -1, TextBox, Frame3, 120, 6760, 1575, 285, "", Ink::Purple},
          {"Command5", -1, Button, Frame3, 1800, 6760, 735, 280, "Найти", Ink::Default, Face::Bold,
           Align::Centre},
          {"Command2", -1, Button, Frame3, 120, 7200, 5175, 375, "Сохранить изменения",
           Ink::Default, Face::Bold, Align::Centre},
          {"ZASLONKA", -1, Panel, Client, 0, -120, 11055, 7935, ""},
      });
  return table;
}

}  // namespace

const std::vector<ControlSpec>& formLayout() {
  // Built once and kept until the program ends, so references to its rows stay valid.
  static const std::vector<ControlSpec> table = buildLayout();
  return table;
}

std::string controlName(const std::string& name, int index) {
  if (index < 0) {
    return name;
  }
  // The underscore keeps groups apart: without it index 20 of "valu" and index 0 of "valu2" would
  // both read "valu20".
  return name + "_" + std::to_string(index);
}

}  // namespace zelmora
