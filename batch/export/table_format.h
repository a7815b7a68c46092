// The tables export writes and apply reads back: their columns and how a cell is spelled.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/value_blocks.h"

namespace zelmora {

// The default style writes "," between cells and values with the decimal point; the Russian
// style ";" and the decimal comma, as a Russian-locale spreadsheet reads them.
struct CsvStyle {
  char separator = ',';
  bool decimalComma = false;
};
inline constexpr CsvStyle kPointStyle{',', false};
inline constexpr CsvStyle kRussianStyle{';', true};

// part, object, name, then the object slot names; or part, name, then the part slot names;
// then the digest column.
[[nodiscard]] std::vector<std::string> tableColumns(ValueBlockKind kind);
// The number of columns before the value columns: 3 for objects, 2 for parts.
[[nodiscard]] int leadingColumns(ValueBlockKind kind);

// The shortest text that reads back to value, with the style's decimal separator; NaNs and
// infinities spelled as the value boxes spell them.
void appendValueText(std::string& out, float value, bool decimalComma);
// The float a value cell of that style names, by the value-box rules, or nullopt.
[[nodiscard]] std::optional<float> readValueText(std::string_view text, bool decimalComma);

// The cell as RFC 4180 writes it: in double quotes, inner quotes doubled, when it holds the
// separator, a quote, CR or LF.
void appendCsvField(std::string& out, std::string_view text, char separator);

}  // namespace zelmora
