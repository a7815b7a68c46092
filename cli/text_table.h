// A plain table for a terminal: one heading row, columns padded to their widest cell.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::cli {

enum class Align { Left, Right };

struct Column {
  std::string heading;
  Align align = Align::Right;
};

class TextTable {
 public:
  explicit TextTable(std::vector<Column> columns);

  // One cell per column, UTF-8.
  void addRow(std::vector<std::string> cells);
  void print(std::ostream& out) const;

 private:
  std::vector<Column> m_columns;
  std::vector<std::vector<std::string>> m_rows;
};

// A list text made safe for one table cell: control characters become U+FFFD, so a name
// cannot break the table's lines.
[[nodiscard]] std::string cellText(std::string_view utf8);

}  // namespace zelmora::cli
