/*
 * Hashes a record and converts the digest to and from its fixed-length text. The overload for
 * floats turns them into bits and calls the one for bits, so both agree. That one hashes the
 * numeric fields first and seeds the name's hash with the result.
 */
#include "batch/row_digest.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>

#include "model/format.h"
#include "model/little_endian.h"

namespace zelmora {
namespace {

constexpr char kPrefix = 'r';
constexpr std::size_t kOffsetDigits = 8;
constexpr std::size_t kHashDigits = 16;

void appendHex(std::string& out, std::uint64_t value, std::size_t digits) {
  constexpr const char* kHex = "0123456789abcdef";
  // Highest digit first, leading zeros kept: 0x2a in 8 digits gives 0000002a.
  for (std::size_t shift = digits * 4; shift > 0; shift -= 4) {
    out += kHex[(value >> (shift - 4)) & 0xf];
  }
}

template <typename Number>
bool readHex(std::string_view text, Number& value) {
  // from_chars stops at the first character that is no hex digit without an error, so the end is
  // checked too: 12g4 would otherwise read as 0x12.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return error == std::errc{} && end == text.data() + text.size();
}

}  // namespace

RowDigest rowDigest(const Address& address, std::int32_t valueOffset, std::string_view exported,
                    std::span<const std::uint32_t> bits) {
  // The fixed fields and the bits, little-endian, then the name hashed with their hash as seed.
  std::array<std::byte, 4 * (4 + format::kPartValueCount)> fields{};
  std::size_t at = 0;
  const auto put = [&](std::uint32_t value) {
    encodeLittleEndian32(fields.data() + at, value);
    at += 4;
  };
  put(static_cast<std::uint32_t>(address.part));
  // -1 keeps a part's own block apart from its object 0.
  put(static_cast<std::uint32_t>(address.object.value_or(-1)));
  put(static_cast<std::uint32_t>(valueOffset));
  put(static_cast<std::uint32_t>(bits.size()));
  // Four numbers precede the slots, hence the - 4; the limit keeps put inside fields.
  for (std::size_t slot = 0; slot < std::min(bits.size(), fields.size() / 4 - 4); ++slot) {
    put(bits[slot]);
  }
  const XXH64_hash_t seed = XXH3_64bits(fields.data(), at);
  return {.valueOffset = valueOffset,
          .hash = XXH3_64bits_withSeed(exported.data(), exported.size(), seed)};
}

RowDigest rowDigest(const Address& address, std::int32_t valueOffset, std::string_view exported,
                    std::span<const float> values) {
  std::array<std::uint32_t, format::kPartValueCount> bits{};
  const std::size_t count = std::min(values.size(), bits.size());
  for (std::size_t slot = 0; slot < count; ++slot) {
    // Bits rather than numbers, so that -0 and 0 hash differently.
    bits[slot] = std::bit_cast<std::uint32_t>(values[slot]);
  }
  return rowDigest(address, valueOffset, exported, std::span(bits).first(count));
}

void appendRowDigest(std::string& out, const RowDigest& digest) {
  out += kPrefix;
  appendHex(out, static_cast<std::uint32_t>(digest.valueOffset), kOffsetDigits);
  appendHex(out, digest.hash, kHashDigits);
}

std::optional<RowDigest> readRowDigest(std::string_view text) {
  // The length is tested first, so text[0] and the substr calls below stay in range.
  if (text.size() != kRowDigestLength || (text[0] != kPrefix && text[0] != 'R')) {
    return std::nullopt;
  }
  std::uint32_t offset = 0;
  std::uint64_t hash = 0;
  // The offset takes characters 1 to 8 and the hash 9 to 24; an offset above 0x7fffffff does not
  // fit the signed field.
  if (!readHex(text.substr(1, kOffsetDigits), offset) ||
      !readHex(text.substr(1 + kOffsetDigits, kHashDigits), hash) || offset > 0x7fffffffu) {
    return std::nullopt;
  }
  return RowDigest{.valueOffset = static_cast<std::int32_t>(offset), .hash = hash};
}

}  // namespace zelmora
