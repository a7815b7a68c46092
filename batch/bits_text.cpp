/*
 * Writes a float's 32 bits as fixed-width hex and reads them back, so a value keeps every bit
 * through text.
 */
#include "batch/bits_text.h"

#include <bit>
#include <charconv>
#include <cstddef>
#include <cstdint>

namespace zelmora {

std::string bitsText(float value) {
  constexpr char kDigits[] = "0123456789abcdef";
  const auto bits = std::bit_cast<std::uint32_t>(value);
  std::string text(8, '0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Fills from the right: 1.5 is 0x3fc00000, so i = 7 puts the 3 in text[0].
    text[text.size() - 1 - i] = kDigits[(bits >> (4 * i)) & 0xfu];
  }
  return text;
}

std::optional<std::uint32_t> readBitsText(std::string_view text) {
  std::uint32_t bits = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  // Parsing stops at the first non-hex character without an error, so end is checked too.
  if (text.size() != 8 || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return bits;
}

}  // namespace zelmora
