/*
 * Builds a cache whose values lose precision when cut to a few digits, and rewrites an exported
 * table as a spreadsheet would save it. savedWithDigits walks the rows cell by cell, asks cellBits
 * whether a cell is a number, lets rewritten shorten it, and reads the result back to see whether
 * it still gives the same float.
 */
#include "tests/support/rounded_table.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace zelmora::test {
namespace {

// The bits of a cell that holds a number of either decimal style; none for a text.
std::optional<std::uint32_t> cellBits(std::string text) {
  std::replace(text.begin(), text.end(), ',', '.');
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole cell has to be a number: an empty cell or one with text after its digits counts as
  // text.
  if (error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return std::bit_cast<std::uint32_t>(value);
}

// text as a spreadsheet keeping digits digits writes it.
std::string rewritten(std::string text, bool decimalComma, int digits) {
  std::replace(text.begin(), text.end(), ',', '.');
  // Read as a double, so that the cut to digits works on the decimal text and not on a value
  // already rounded to float.
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  std::array<char, 64> buffer{};
  std::snprintf(buffer.data(), buffer.size(), "%.*G", digits, value);
  std::string saved(buffer.data());
  if (decimalComma) {
    std::replace(saved.begin(), saved.end(), '.', ',');
  }
  return saved;
}

}  // namespace

CacheBuilder longValues(int parts, int objectsEach) {
  constexpr std::array<float, 4> kScales = {1.0f, 100.0f, 1e-7f, 1e14f};
  CacheBuilder builder;
  for (int k = 0; k < parts; ++k) {
    PartSpec part{.name = "part " + std::to_string(k)};
    for (int j = 0; j < objectsEach; ++j) {
      ObjectSpec object{.name = "object " + std::to_string(j)};
      for (std::size_t i = 0; i < object.values.size(); ++i) {
        // A running number over all slots, 14 per object: with two objects a part, slot 3 of part
        // 1's first object has n = 32 and holds about 3.95062E+15.
        const int n = 1 + 14 * (objectsEach * k + j) + static_cast<int>(i);
        object.values[i] = i == 10 ? 0.0f : 1.2345678f * static_cast<float>(n) * kScales[i % 4];
      }
      part.objects.push_back(object);
    }
    builder.part(part);
  }
  return builder;
}

SavedTable savedWithDigits(const std::string& table, int leadingColumns, char separator,
                           bool decimalComma, int digits) {
  SavedTable saved;
  // Keeps the header row as it is. Each row has to end in CRLF, since text after the last one is
  // not copied.
  std::size_t start = table.find("\r\n") + 2;
  saved.text = table.substr(0, start);
  for (std::size_t end; (end = table.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = table.substr(start, end - start);
    int column = 0;
    for (std::size_t from = 0;; ++column) {
      const std::size_t to = std::min(line.find(separator, from), line.size());
      std::string cell = line.substr(from, to - from);
      // A spreadsheet rounds numbers and keeps texts, such as the digest, as they are.
      if (const std::optional<std::uint32_t> bits = cellBits(cell);
          column >= leadingColumns && bits) {
        std::string written = rewritten(cell, decimalComma, digits);
        // Compares floats, not texts: 1.2345678 cut to 1.23457 counts, while 0.50 written as 0.5
        // does not.
        saved.changedCells += cellBits(written) != bits ? 1 : 0;
        cell = std::move(written);
      }
      saved.text += (column > 0 ? std::string(1, separator) : "") + cell;
      if (to == line.size()) {
        break;
      }
      from = to + 1;
    }
    saved.text += "\r\n";
  }
  return saved;
}

}  // namespace zelmora::test
