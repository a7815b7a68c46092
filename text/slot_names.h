// The short names of the value slots, one word each, as the export's column names and the
// diff's meanings: the same names wherever a script reads a slot by name; and the messages that
// name a slot a save cannot write.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "model/value_blocks.h"

namespace zelmora {

// "v1" to "v19" for part slots 0 to 18.
[[nodiscard]] std::string partSlotName(int slot);
// "x", "y", "z", "rot0" ... "rot3", "size0" ... "size2", "separator", "size2_0" ... "size2_2"
// for object slots 0 to 13. Throws std::out_of_range for a slot outside 0..13.
[[nodiscard]] std::string objectSlotName(int slot);
// partSlotName or objectSlotName, as the kind says.
[[nodiscard]] std::string slotName(ValueBlockKind kind, int slot);

// The slot of a block of kind whose column name is name, exactly ("y", "v5", "size2_1"); none
// for any other text.
[[nodiscard]] std::optional<int> slotNamed(ValueBlockKind kind, std::string_view name);

// "rot0 (слот 3)": a slot as every output and message names it, its column name first.
[[nodiscard]] std::string slotText(ValueBlockKind kind, int slot);
// "слот 19 не существует: слоты части 0..18", for a slot outside its block.
[[nodiscard]] std::string missingSlotMessage(ValueBlockKind kind, int slot);
// "separator (слот 10) — разделитель, он не записывается", for a slot in the block that no
// save writes (not in savedSlots).
[[nodiscard]] std::string unsavedSlotMessage(ValueBlockKind kind, int slot);

}  // namespace zelmora
