// The IEEE 754 bits of a float as the commands show them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora {

// 8 lower-case hex digits: 1.5 is "3fc00000".
[[nodiscard]] std::string bitsText(float value);
// The bits of a text of exactly 8 hex digits, in either case; none for any other text.
[[nodiscard]] std::optional<std::uint32_t> readBitsText(std::string_view text);

}  // namespace zelmora
