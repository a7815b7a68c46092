// Whether bytes are UTF-8, checked apart from any parsing and faster than a parser checks it.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zelmora {

// Where the first byte of bytes lies that does not begin or continue a well-formed UTF-8
// character (overlong forms, surrogates and code points past U+10FFFF included); nullopt when
// every byte does. A character cut by the end of bytes is not well-formed.
[[nodiscard]] std::optional<std::size_t> firstNonUtf8(std::string_view bytes);

}  // namespace zelmora
