#include "text/slot_names.h"

#include <array>
#include <stdexcept>

#include "model/format.h"

namespace zelmora {

std::string partSlotName(int slot) {
  if (slot < 0 || slot >= format::kPartValueCount) {
    throw std::out_of_range("part slot " + std::to_string(slot));
  }
  return "v" + std::to_string(slot + 1);
}

std::string objectSlotName(int slot) {
  static constexpr std::array<const char*, format::kObjectValueCount> kNames{
      "x",     "y",     "z",     "rot0",      "rot1",    "rot2",    "rot3",
      "size0", "size1", "size2", "separator", "size2_0", "size2_1", "size2_2"};
  if (slot < 0 || slot >= format::kObjectValueCount) {
    throw std::out_of_range("object slot " + std::to_string(slot));
  }
  return kNames[static_cast<std::size_t>(slot)];
}

}  // namespace zelmora
