/*
 * Gives each slot a one-word name, finds a slot by that name, and builds messages from both.
 * slotNamed compares against the output of slotName, so the two directions cannot drift apart.
 */
#include "text/slot_names.h"

#include <array>
#include <cstddef>

#include "model/format.h"

namespace zelmora {

std::string partSlotName(int slot) {
  return "v" + std::to_string(slot + 1);
}

std::string objectSlotName(int slot) {
  static const std::array<std::string, format::kObjectValueCount> kNames = {
      "x",     "y",     "z",     "rot0",      "rot1",    "rot2",    "rot3",
      "size0", "size1", "size2", "separator", "size2_0", "size2_1", "size2_2"};
  // A negative slot turns into a huge index, so at() throws for it too.
  return kNames.at(static_cast<std::size_t>(slot));
}

std::string slotName(ValueBlockKind kind, int slot) {
  return kind == ValueBlockKind::Part ? partSlotName(slot) : objectSlotName(slot);
}

std::optional<int> slotNamed(ValueBlockKind kind, std::string_view name) {
  for (int slot = 0; slot < slotCount(kind); ++slot) {
    // The comparison is exact: "v5" gives slot 4, while "V5" and "v05" give none.
    if (slotName(kind, slot) == name) {
      return slot;
    }
  }
  return std::nullopt;
}

std::string slotText(ValueBlockKind kind, int slot) {
  return slotName(kind, slot) + " (слот " + std::to_string(slot) + ")";
}

std::string missingSlotMessage(ValueBlockKind kind, int slot) {
  // The last slot is one less than the count, so 19 part slots read as 0..18.
  return "слот " + std::to_string(slot) + " не существует: слоты " +
         (kind == ValueBlockKind::Part ? "части" : "объекта") + " 0.." +
         std::to_string(slotCount(kind) - 1);
}

std::string unsavedSlotMessage(ValueBlockKind kind, int slot) {
  return slotText(kind, slot) + " — разделитель, он не записывается";
}

}  // namespace zelmora
