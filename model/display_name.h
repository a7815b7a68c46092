// The list text of a part or object name.
#pragma once

#include <string>
#include <string_view>

namespace zelmora {

// Decodes name bytes as Windows code page 1251 into UTF-8, ending before the first zero byte.
// Bytes the code page leaves undefined (0x98) become U+FFFD.
[[nodiscard]] std::string displayName(std::string_view nameBytes);

}  // namespace zelmora
