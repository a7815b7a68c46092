/*
 * Builds the JSON objects and arrays for values, table entries, objects and errors. Names go
 * through displayName and floats through both bitsText and formatValue, so a value is given
 * exactly as well as readably.
 */
#include "cli/json_values.h"

#include <bit>
#include <cstddef>

#include "model/display_name.h"
#include "text/value_text.h"

namespace zelmora::cli {

std::string bitsText(float value) {
  constexpr char kDigits[] = "0123456789abcdef";
  const auto bits = std::bit_cast<std::uint32_t>(value);
  std::string text(8, '0');
  // Digits are filled from the right, lowest four bits first: for 0x3fc00000, i = 7 shifts by 28
  // and puts 3 in text[0].
  for (std::size_t i = 0; i < text.size(); ++i) {
    text[text.size() - 1 - i] = kDigits[(bits >> (4 * i)) & 0xfu];
  }
  return text;
}

Json valuesJson(std::span<const float> values) {
  // Made an array explicitly, so that no values give [] and not null.
  Json array = Json::array();
  for (std::size_t i = 0; i < values.size(); ++i) {
    array.push_back({{"slot", i}, {"bits", bitsText(values[i])}, {"text", formatValue(values[i])}});
  }
  return array;
}

// e must be a valid index both in the table and in counts; "end" is true for the last entry alone.
Json entryJson(const PartTable& table, const ObjectCounts& counts, std::int32_t e) {
  const PartEntry& entry = table.entry(e);
  return {{"index", e},
          {"offset", entry.recordOffset()},
          {"size", entry.size},
          {"nameLength", entry.nameLength},
          {"name", displayName(entry.name)},
          {"valueOffset", entry.valueOffset},
          {"objectCount", counts[static_cast<std::size_t>(e)]},
          {"end", e == table.entryCount() - 1}};
}

Json objectJson(const ObjectEntry& object, std::int32_t j) {
  return {{"index", j},
          {"offset", object.recordOffset()},
          {"size", object.size},
          {"nameLength", object.nameLength},
          {"name", displayName(object.name)},
          {"valueOffset", object.valueOffset}};
}

Json errorJson(const CacheError& error) {
  return {{"kind", kindName(error.kind())}, {"message", error.what()}};
}

}  // namespace zelmora::cli
