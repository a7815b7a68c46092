// The column names of the slots in exported tables: plain ASCII words a script can use as keys.
#pragma once

#include <string>

namespace zelmora {

// "v1" to "v19" for part slots 0 to 18.
[[nodiscard]] std::string partSlotName(int slot);
// "x", "y", "z", "rot0" .. "rot3", "size0" .. "size2", "separator", "size2_0" .. "size2_2" for
// object slots 0 to 13.
[[nodiscard]] std::string objectSlotName(int slot);

}  // namespace zelmora
