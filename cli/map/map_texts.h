// The words of a map: its title, the line of what it leaves out, and how numbers are written.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace zelmora::cli {

// Decimal digits, in groups of three from the right once there are five or more:
// "2999", "12 345", "-2 999 000".
[[nodiscard]] std::string groupedNumber(std::int64_t value);

// "<file name> — частей: 2999, объектов: 2 999 000"
[[nodiscard]] std::string mapTitle(const std::string& fileName, std::int64_t parts,
                                   std::int64_t objects);

struct LeftOut {
  std::int64_t nonFinite = 0;    // NaN or infinite on a drawn axis
  std::int64_t beyondLimit = 0;  // beyond ±1e9 on a drawn axis
  std::int64_t outsideArea = 0;  // outside the area --area asks for
  std::span<const std::int32_t> damagedParts;
};

// What the picture does not show, in one line; empty when it shows everything. At most the
// first few damaged parts are named.
[[nodiscard]] std::string leftOutNote(const LeftOut& leftOut);

}  // namespace zelmora::cli
