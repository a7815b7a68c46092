#include "batch/export/table_format.h"

#include <algorithm>
#include <charconv>

#include "batch/edit_format.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora {

std::vector<std::string> tableColumns(ValueBlockKind kind) {
  std::vector<std::string> columns = {std::string(edit_format::kPartColumn)};
  if (kind == ValueBlockKind::Object) {
    columns.emplace_back(edit_format::kObjectColumn);
  }
  columns.emplace_back(edit_format::kNameColumn);
  for (int slot = 0; slot < slotCount(kind); ++slot) {
    columns.push_back(slotName(kind, slot));
  }
  columns.emplace_back(edit_format::kDigestColumn);
  return columns;
}

int leadingColumns(ValueBlockKind kind) {
  return kind == ValueBlockKind::Object ? 3 : 2;
}

void appendValueText(std::string& out, float value, bool decimalComma) {
  const std::size_t start = out.size();
  appendShortestDecimal(out, value);
  if (decimalComma) {
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(), '.', ',');
  }
}

std::optional<float> readValueText(std::string_view text, bool decimalComma) {
  // The value-box rules read a number with from_chars after swapping "," for "." and taking
  // the sign off. A point-style text that from_chars takes whole from its first digit ("-"
  // before it at most) therefore reads the same on the digits as they stand, without copies;
  // any other text goes the long way.
  const std::size_t first = !text.empty() && text.front() == '-' ? 1 : 0;
  if (!decimalComma && first < text.size() && text[first] >= '0' && text[first] <= '9') {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc{} && end == text.data() + text.size()) {
      return value;
    }
  }
  if (decimalComma) {
    return parseValue(text);
  }
  // In the point style a "," is no separator, so it may not pass for one after the change.
  if (text.find(',') != std::string_view::npos) {
    return std::nullopt;
  }
  return parseEitherDecimal(text);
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
    if (c == '"') {
      out += '"';
    }
    out += c;
  }
  out += '"';
}

}  // namespace zelmora
