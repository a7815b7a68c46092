/*
 * Collects rows of cells and lays them out in print, once the widest cell of each column can be
 * known. Widths are counted in code points, not bytes, so Cyrillic cells line up with Latin ones.
 * addRow does not filter its cells: a caller with text that may hold control characters passes it
 * through cellText first.
 */
#include "cli/text_table.h"

#include <algorithm>
#include <cstddef>

namespace zelmora::cli {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kColumnGap = "  ";

// Terminal columns of a UTF-8 text, counting one per code point.
std::size_t width(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

}  // namespace

TextTable::TextTable(std::vector<Column> columns) : m_columns(std::move(columns)) {}

void TextTable::addRow(std::vector<std::string> cells) {
  // Short rows gain empty cells and long ones lose the excess, so print can use a cell's index for
  // widths as well.
  cells.resize(m_columns.size());
  m_rows.push_back(std::move(cells));
}

void TextTable::print(std::ostream& out) const {
  std::vector<std::size_t> widths;
  for (const Column& column : m_columns) {
    widths.push_back(width(column.heading));
  }
  for (const auto& row : m_rows) {
    for (std::size_t c = 0; c < row.size(); ++c) {
      widths[c] = std::max(widths[c], width(row[c]));
    }
  }
  const auto printRow = [&](const auto& cellOf) {
    std::string line;
    for (std::size_t c = 0; c < m_columns.size(); ++c) {
      const std::string& cell = cellOf(c);
      // The subtraction cannot wrap below zero, because widths[c] is the maximum over the heading
      // and the cells of this column.
      const std::string padding(widths[c] - width(cell), ' ');
      if (c > 0) {
        line += kColumnGap;
      }
      line += m_columns[c].align == Align::Right ? padding + cell : cell + padding;
    }
    // Drops the padding after the last visible cell. On a line of spaces alone the search gives
    // npos, and npos + 1 is 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out << line << '\n';
  };
  printRow([&](std::size_t c) -> const std::string& { return m_columns[c].heading; });
  for (const auto& row : m_rows) {
    printRow([&](std::size_t c) -> const std::string& { return row[c]; });
  }
}

std::string cellText(std::string_view utf8) {
  std::string text;
  text.reserve(utf8.size());
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    // Bytes of a multi-byte UTF-8 sequence are 0x80 or above, so this test on single bytes cannot
    // split a character.
    if (byte < 0x20u || byte == 0x7Fu) {
      text += kReplacement;
    } else {
      text += c;
    }
  }
  return text;
}

}  // namespace zelmora::cli
