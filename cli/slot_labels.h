// The captions the window puts beside the value boxes, for the readable tables.
#pragma once

#include <string>

namespace zelmora::cli {

// "Val 1" to "Val 19" for part slots 0 to 18.
[[nodiscard]] std::string partSlotLabel(int slot);
// "X", "Y", "Z", "rot[0]" ... "Размер2" for object slots 0 to 13; slot 10 is "Разделитель",
// the text of its hidden box.
[[nodiscard]] std::string objectSlotLabel(int slot);

}  // namespace zelmora::cli
