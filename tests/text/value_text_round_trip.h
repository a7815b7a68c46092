// The property a save without edits relies on, shared by the unit test (a sample of bit patterns)
// and value-text-exhaustive (all of them).
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>

#include "text/value_text.h"

namespace zelmora::test {

// True if the text shown for these bits holds no "." (so a save leaves its box alone) and
// reads back, as a save reads it, to the same 32 bits.
[[nodiscard]] inline bool roundTrips(std::uint32_t bits) {
  const std::string text = formatValue(std::bit_cast<float>(bits));
  if (text.find('.') != std::string::npos) {
    return false;
  }
  const std::optional<float> back = parseValue(normalizeDecimal(text));
  return back.has_value() && std::bit_cast<std::uint32_t>(*back) == bits;
}

}  // namespace zelmora::test
