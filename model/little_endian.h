// The file's int32 and float32 fields are little-endian whatever the machine's own order.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelmora {

// The word of the 4 bytes at bytes, least significant first.
[[nodiscard]] inline std::uint32_t decodeLittleEndian32(const std::byte* bytes) noexcept {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// The word as 4 bytes at bytes, least significant first.
inline void encodeLittleEndian32(std::byte* bytes, std::uint32_t word) noexcept {
  for (int i = 0; i < 4; ++i) {
    bytes[i] = static_cast<std::byte>(word >> (8 * i) & 0xff);
  }
}

}  // namespace zelmora
