/*
 * Turns a slot number into its caption: part slots count from 1 by a formula, object slots use a
 * fixed table, and slotCaption picks between them.
 */
#include "text/slot_captions.h"

#include <array>
#include <cstddef>

#include "model/format.h"

namespace zelmora {

std::string partSlotCaption(int slot) {
  return "Val " + std::to_string(slot + 1);
}

std::string objectSlotCaption(int slot) {
  static const std::array<std::string, format::kObjectValueCount> kCaptions = {
      "X",      "Y",      "Z",      "rot[0]",      "rot[1]",  "rot[2]",  "rot[3]",
      "Размер", "Размер", "Размер", "Разделитель", "Размер2", "Размер2", "Размер2"};
  // at() throws std::out_of_range outside 0..13; a negative slot becomes a huge index.
  return kCaptions.at(static_cast<std::size_t>(slot));
}

std::string slotCaption(ValueBlockKind kind, int slot) {
  return kind == ValueBlockKind::Part ? partSlotCaption(slot) : objectSlotCaption(slot);
}

}  // namespace zelmora
