/*
 * Defines the layout of the exported table and the text of its cells. The columns are the part,
 * the object in the objects table, the name, and then one for each value slot. appendValueText()
 * and readValueText() turn a value into a cell's text and back, and must be given the same decimal
 * style.
 */
#include "cli/export_table.h"

#include <algorithm>

#include "model/format.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {

std::vector<std::string> tableColumns(TableKind kind) {
  std::vector<std::string> columns = {"part"};
  if (kind == TableKind::Objects) {
    columns.emplace_back("object");
  }
  columns.emplace_back("name");
  const int count =
      kind == TableKind::Objects ? format::kObjectValueCount : format::kPartValueCount;
  for (int slot = 0; slot < count; ++slot) {
    columns.push_back(kind == TableKind::Objects ? objectSlotName(slot) : partSlotName(slot));
  }
  return columns;
}

int leadingColumns(TableKind kind) {
  // Must match what tableColumns() puts before the slots: part, object, name, or part, name.
  return kind == TableKind::Objects ? 3 : 2;
}

void appendValueText(std::string& out, float value, bool decimalComma) {
  // Only the number just added is changed; points in cells already in out, such as a name "a.b",
  // stay.
  const std::size_t start = out.size();
  out += shortestDecimal(value);
  if (decimalComma) {
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
  }
}

std::optional<float> readValueText(std::string_view text, bool decimalComma) {
  if (decimalComma) {
    return parseValue(text);
  }
  // In the point style a "," is no separator, so it may not pass for one after the change.
  if (text.find(',') != std::string_view::npos) {
    // So "1,5" is refused here, while "1.5" goes on to be parsed.
    return std::nullopt;
  }
  return parseValue(normalizeDecimal(text));
}

void appendCsvField(std::string& out, std::string_view text, char separator) {
  const bool quoted = std::any_of(text.begin(), text.end(), [separator](char c) {
    return c == separator || c == '"' || c == '\r' || c == '\n';
  });
  if (!quoted) {
    out += text;
    return;
  }
  out += '"';
  for (const char c : text) {
    // Quotes inside are doubled: a"b is written as "a""b".
    if (c == '"') {
      out += '"';
    }
    out += c;
  }
  out += '"';
}

}  // namespace zelmora::cli
