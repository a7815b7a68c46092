// The captions the window puts beside the value boxes, for every face that names a slot.
#pragma once

#include <string>

#include "model/value_blocks.h"

namespace zelmora {

// "Val 1" to "Val 19" for part slots 0 to 18.
[[nodiscard]] std::string partSlotCaption(int slot);
// "X", "Y", "Z", "rot[0]" ... "Размер2" for object slots 0 to 13. Slot 10, the separator, has
// no caption beside its hidden box and is named "Разделитель", the text the box holds.
[[nodiscard]] std::string objectSlotCaption(int slot);
// partSlotCaption or objectSlotCaption, as the kind says.
[[nodiscard]] std::string slotCaption(ValueBlockKind kind, int slot);

}  // namespace zelmora
