// How a value cell of a table a spreadsheet saved spells its number: with a decimal point or a
// decimal comma (either, in any separator style, wherever it is no separator), or with its
// digits grouped in thousands, which no value text is and which is told as such.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "batch/apply/edits.h"

namespace zelmora {

enum class NumberSpelling { Point, Comma, Grouped };

// Whether text is digits in groups of three after a space, a no-break space (U+00A0, U+202F),
// an apostrophe, a point or a comma ("1 234,5", "1,234.5", "1.234.567"; but "1.234" and
// "1,234" are decimals).
[[nodiscard]] bool hasGroupedDigits(std::string_view text);

// Whether bytes hold a space, an apostrophe or a byte past ASCII, as grouped digits do unless
// points alone group them; or one of the bytes between the space and the apostrophe, which no
// value holds either.
[[nodiscard]] bool mayGroupDigits(std::string_view bytes);

namespace number_tally {

// What a byte adds to a cell's tally: one to the points' field, to the commas' or to the field
// of the bytes that may group digits (a space, an apostrophe, any byte of a character past
// ASCII). A field overflows into the next only for a cell of over a million of them, which is
// no value in any spelling.
inline constexpr int kCommaShift = 21;
inline constexpr int kGroupingShift = 42;
inline constexpr std::uint64_t kFieldMask = (std::uint64_t{1} << kCommaShift) - 1;
inline constexpr std::array<std::uint64_t, 256> kTally = [] {
  std::array<std::uint64_t, 256> tally{};
  tally['.'] = 1;
  tally[','] = std::uint64_t{1} << kCommaShift;
  tally[' '] = std::uint64_t{1} << kGroupingShift;
  tally['\''] = std::uint64_t{1} << kGroupingShift;
  for (std::size_t c = 0x80; c < tally.size(); ++c) {
    tally[c] = std::uint64_t{1} << kGroupingShift;
  }
  return tally;
}();

}  // namespace number_tally

// Grouped when hasGroupedDigits, else Comma for a text with a comma, Point for the rest. Inline,
// as it is asked of every value cell of a table: a tally of the bytes, without a branch per
// byte, tells most cells.
[[nodiscard]] inline NumberSpelling numberSpelling(std::string_view text) {
  using namespace number_tally;
  std::uint64_t tally = 0;
  for (const char c : text) {
    tally += kTally[static_cast<unsigned char>(c)];
  }
  const std::uint64_t points = tally & kFieldMask;
  const std::uint64_t commas = tally >> kCommaShift & kFieldMask;
  if ((tally >> kGroupingShift != 0 || points + commas > 1) && hasGroupedDigits(text)) {
    return NumberSpelling::Grouped;
  }
  return commas != 0 ? NumberSpelling::Comma : NumberSpelling::Point;
}

// How a cell of that spelling is read; Grouped reads as Point, as nothing.
[[nodiscard]] inline TextStyle textStyleOf(NumberSpelling spelling) {
  return spelling == NumberSpelling::Comma ? TextStyle::Comma : TextStyle::Point;
}

// Why a Grouped text is no value, naming the separator and the text without it: "«1 234,5» —
// число с разделителем тысяч (пробел); значение пишется без него: «1234,5»".
[[nodiscard]] std::string groupedNumberProblem(std::string_view text);

}  // namespace zelmora
