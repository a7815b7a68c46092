// The short names of the value slots, one word each, as the export's column names and the
// diff's meanings: the same names wherever a script reads a slot by name.
#pragma once

#include <string>

namespace zelmora {

// "v1" to "v19" for part slots 0 to 18.
[[nodiscard]] std::string partSlotName(int slot);
// "x", "y", "z", "rot0" ... "rot3", "size0" ... "size2", "separator", "size2_0" ... "size2_2"
// for object slots 0 to 13. Throws std::out_of_range for a slot outside 0..13.
[[nodiscard]] std::string objectSlotName(int slot);

}  // namespace zelmora
