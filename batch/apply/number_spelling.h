// How a value cell of a table a spreadsheet saved spells its number: with a decimal point or a
// decimal comma (either, in any separator style, wherever it is no separator), or with its
// digits grouped in thousands, which no value text is and which is told as such.
#pragma once

#include <string>
#include <string_view>

#include "batch/apply/edits.h"

namespace zelmora {

enum class NumberSpelling { Point, Comma, Grouped };

// Comma for a text with a comma, Grouped for digits in groups of three after a space, a
// no-break space (U+00A0, U+202F), an apostrophe, a point or a comma ("1 234,5", "1,234.5",
// "1.234.567"; but "1.234" and "1,234" are decimals), Point for the rest.
[[nodiscard]] NumberSpelling numberSpelling(std::string_view text);

// How a cell of that spelling is read; Grouped reads as Point, as nothing.
[[nodiscard]] TextStyle textStyleOf(NumberSpelling spelling);

// Why a Grouped text is no value, naming the separator and the text without it: "«1 234,5» —
// число с разделителем тысяч (пробел); значение пишется без него: «1234,5»".
[[nodiscard]] std::string groupedNumberProblem(std::string_view text);

}  // namespace zelmora
