/*
 * Turns a cell's text into a float, or nullopt when it cannot, by from_chars for JSON numbers and
 * by the style's parser for value texts.
 */
#include "batch/apply/cell_texts.h"

#include <charconv>
#include <cmath>

#include "batch/export/table_format.h"
#include "text/value_text.h"

namespace zelmora {

std::optional<float> readNumber(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first unusable character, so "1.5x" is refused for its leftover.
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> readText(std::string_view text, TextStyle style) {
  switch (style) {
    case TextStyle::Point:
      return readValueText(text, false);
    case TextStyle::Comma:
      return readValueText(text, true);
    case TextStyle::Either:
      break;
  }
  return parseEitherDecimal(text);
}

}  // namespace zelmora
