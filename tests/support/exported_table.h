// An export's table edited as a user edits it: a cell replaced, or the digest column dropped as a
// table made by hand lacks it, so that apply checks its rows by name only.
#pragma once

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "batch/edit_format.h"

namespace zelmora::test {

// The table, CSV in either style or JSON, with its digest column or keys taken out: the last
// cell of every CSV line, as the digest has no separator in it.
inline std::string withoutDigests(const std::string& table) {
  if (table.starts_with("{")) {
    const std::regex digest(",\"" + std::string(edit_format::kDigestColumn) + "\"(:\"[^\"]*\")?");
    return std::regex_replace(table, digest, "");
  }
  std::string result;
  for (std::size_t at = 0; at < table.size();) {
    const std::size_t end = table.find("\r\n", at);
    const std::string line = table.substr(at, end - at);
    result += line.substr(0, line.find_last_of(",;")) + "\r\n";
    at = end == std::string::npos ? table.size() : end + 2;
  }
  return result;
}

// The table's line (the header is line 0; object j of part k of a file of two objects a part
// is line 1 + 2k + j) with one cell replaced.
inline std::string editedExport(const std::string& exported, int line, int cell,
                                const std::string& text, char separator = ',') {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = exported.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    lines.push_back(exported.substr(start, end - start));
  }
  std::string& target = lines.at(static_cast<std::size_t>(line));
  std::size_t from = 0;
  for (int c = 0; c < cell; ++c) {
    from = target.find(separator, from) + 1;
  }
  const std::size_t to = std::min(target.find(separator, from), target.size());
  target.replace(from, to - from, text);
  std::string joined;
  for (const std::string& l : lines) {
    joined += l + "\r\n";
  }
  return joined;
}

}  // namespace zelmora::test
