// The IEEE 754 bits of a float as the commands show them.
#pragma once

#include <string>

namespace zelmora {

// 8 lower-case hex digits: 1.5 is "3fc00000".
[[nodiscard]] std::string bitsText(float value);

}  // namespace zelmora
