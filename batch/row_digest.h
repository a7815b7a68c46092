// The digest that export writes beside each row and apply reads back: what the record was when it
// was exported, so that apply tells a row the user left alone from an edited one, and an edited
// row whose record another program changed since (a conflict) from one it may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "batch/address.h"

namespace zelmora {

// The text is "r", the record's value offset in 8 hex digits, then a 64-bit XXH3 hash in 16 hex
// digits, lower case: 25 characters that start with a letter, so that a spreadsheet keeps them
// as a text. The hash covers the address, the value offset, the name as export writes it and
// every slot's bits; the offset is in clear because a row does not carry it, and apply
// recomputes the hash from the row alone.
inline constexpr std::size_t kRowDigestLength = 25;

struct RowDigest {
  std::int32_t valueOffset = 0;
  std::uint64_t hash = 0;
  bool operator==(const RowDigest&) const = default;
};

// The digest of the record at address whose value block starts at valueOffset, with exported,
// its name as exportedName writes it, and bits, its slots' bits in slot order.
[[nodiscard]] RowDigest rowDigest(const Address& address, std::int32_t valueOffset,
                                  std::string_view exported, std::span<const std::uint32_t> bits);
// The same of a block of values.
[[nodiscard]] RowDigest rowDigest(const Address& address, std::int32_t valueOffset,
                                  std::string_view exported, std::span<const float> values);

// The digest's text appended to out.
void appendRowDigest(std::string& out, const RowDigest& digest);
// The digest a text names, in either letter case; nullopt for any other text.
[[nodiscard]] std::optional<RowDigest> readRowDigest(std::string_view text);

}  // namespace zelmora
