#include "batch/bits_text.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace zelmora {

std::string bitsText(float value) {
  constexpr char kDigits[] = "0123456789abcdef";
  const auto bits = std::bit_cast<std::uint32_t>(value);
  std::string text(8, '0');
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[text.size() - 1 - i] = kDigits[(bits >> (4 * i)) & 0xfu];
  }
  return text;
}

}  // namespace zelmora
