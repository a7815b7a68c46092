// The export's CSV read back: RFC 4180 records from a buffer refilled as it empties, so a table
// of millions of rows is read in the memory of a few of them.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "cli/apply_edit_readers.h"
#include "cli/export_table.h"
#include "cli/usage_error.h"
#include "model/format.h"
#include "text/slot_names.h"

namespace zelmora::cli {
namespace {

constexpr std::size_t kReadChunk = 1 << 20;
// A record longer than this is no row of an export; it would only make the buffer grow.
constexpr std::size_t kLongestRecord = 1 << 20;

class CsvRecords {
 public:
  explicit CsvRecords(std::istream& in) : m_in(in) {}

  // The bytes at the start of the input, for telling the style; fewer at its end.
  std::string_view peek(std::size_t count) {
    while (m_end - m_begin < count && fill()) {
    }
    return {m_buffer.data() + m_begin, std::min(count, m_end - m_begin)};
  }
  void skip(std::size_t count) { m_begin += count; }

  // The next record's fields, valid until the next call; false at the end of the input.
  // Throws UsageError for a quote left open or a record past the longest one.
  bool next(std::vector<std::string_view>& fields, char separator) {
    while (true) {
      if (m_begin == m_end && !fill()) {
        return false;
      }
      if (parse(fields, separator)) {
        ++m_line;
        return true;
      }
      if (m_end - m_begin > kLongestRecord) {
        throw UsageError("строка " + std::to_string(m_line + 1) + " правок длиннее " +
                         std::to_string(kLongestRecord) + " байт");
      }
      if (!fill()) {
        if (m_atEnd) {
          throw UsageError("строка " + std::to_string(m_line + 1) +
                           " правок: кавычка не закрыта до конца ввода");
        }
        // The last record without a line end: parse it as if the end were one.
        m_atEnd = true;
      }
    }
  }

  [[nodiscard]] std::int64_t line() const { return m_line; }

 private:
  // Moves what is left to the front and reads more; false when the input had nothing more.
  bool fill() {
    if (m_begin > 0) {
      std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
      m_end -= m_begin;
      m_begin = 0;
    }
    m_buffer.resize(std::max(m_buffer.size(), m_end + kReadChunk));
    m_in.read(m_buffer.data() + m_end, static_cast<std::streamsize>(kReadChunk));
    const auto got = static_cast<std::size_t>(m_in.gcount());
    m_end += got;
    return got > 0;
  }

  // One record from m_begin; false when the buffer ends first (unless at the end of input).
  bool parse(std::vector<std::string_view>& fields, char separator) {
    fields.clear();
    std::size_t quoted = 0;
    const char* const data = m_buffer.data();
    std::size_t at = m_begin;
    while (true) {
      if (at < m_end && data[at] == '"') {
        std::string& text = scratch(quoted++);
        text.clear();
        ++at;
        while (true) {
          if (at >= m_end) {
            return false;
          }
          if (data[at] == '"') {
            if (at + 1 >= m_end && !m_atEnd) {
              return false;
            }
            if (at + 1 < m_end && data[at + 1] == '"') {
              text += '"';
              at += 2;
              continue;
            }
            ++at;
            break;
          }
          text += data[at++];
        }
        fields.emplace_back(text);
      } else {
        const std::size_t start = at;
        while (at < m_end && data[at] != separator && data[at] != '\n' && data[at] != '\r') {
          ++at;
        }
        fields.emplace_back(data + start, at - start);
      }
      if (at >= m_end) {
        if (!m_atEnd) {
          return false;
        }
        m_begin = at;
        return true;
      }
      if (data[at] == separator) {
        ++at;
        continue;
      }
      if (data[at] == '\r') {
        if (at + 1 >= m_end && !m_atEnd) {
          return false;
        }
        if (at + 1 < m_end && data[at + 1] == '\n') {
          ++at;
        }
      } else if (data[at] != '\n') {
        throw UsageError("строка " + std::to_string(m_line + 1) +
                         " правок: после закрывающей кавычки ожидается разделитель");
      }
      m_begin = at + 1;
      return true;
    }
  }

  std::string& scratch(std::size_t index) {
    while (m_scratch.size() <= index) {
      m_scratch.emplace_back();
    }
    return m_scratch[index];
  }

  std::istream& m_in;
  std::vector<char> m_buffer;
  std::size_t m_begin = 0;
  std::size_t m_end = 0;
  bool m_atEnd = false;
  std::int64_t m_line = 0;
  // Quoted fields, unquoted; a deque so that the views into them stay valid.
  std::deque<std::string> m_scratch;
};

enum class Role { Part, Object, Name, Slot };

struct Column {
  Role role = Role::Slot;
  int slot = 0;
};

std::vector<Column> headerColumns(const std::vector<std::string_view>& header) {
  std::map<std::string, Column, std::less<>> known = {
      {"part", {Role::Part}}, {"object", {Role::Object}}, {"name", {Role::Name}}};
  const bool objects = std::find(header.begin(), header.end(), "object") != header.end();
  const int count = objects ? format::kObjectValueCount : format::kPartValueCount;
  for (int slot = 0; slot < count; ++slot) {
    known[objects ? objectSlotName(slot) : partSlotName(slot)] = {Role::Slot, slot};
  }
  std::vector<Column> columns;
  for (const std::string_view name : header) {
    const auto found = known.find(name);
    if (found == known.end()) {
      throw UsageError("в заголовке правок неизвестный столбец «" + std::string(name) +
                       "»: ожидаются столбцы таблицы export");
    }
    columns.push_back(found->second);
    known.erase(found);
  }
  for (const Role required : {Role::Part, Role::Name}) {
    if (std::none_of(columns.begin(), columns.end(),
                     [required](const Column& c) { return c.role == required; })) {
      throw UsageError(std::string("в заголовке правок нет столбца «") +
                       (required == Role::Part ? "part" : "name") + "»");
    }
  }
  return columns;
}

}  // namespace

void readCsvEdits(std::istream& in, EditSink& sink) {
  CsvRecords records(in);
  // A spreadsheet may begin its UTF-8 with a byte order mark.
  if (records.peek(3) == "\xEF\xBB\xBF") {
    records.skip(3);
  }
  const std::string_view start = records.peek(5);
  if (start.size() < 5 || start.substr(0, 4) != "part" || (start[4] != ',' && start[4] != ';')) {
    throw UsageError(
        "правки не похожи ни на таблицу export (первая строка «part,...» или «part;...»), "
        "ни на документ JSON");
  }
  const CsvStyle style = start[4] == ';' ? kRussianStyle : kPointStyle;
  std::vector<std::string_view> fields;
  static_cast<void>(records.next(fields, style.separator));
  const std::vector<Column> columns = headerColumns(fields);

  RowEdit row;
  row.wholeRow = true;
  std::vector<std::size_t> cellOfColumn(columns.size());
  for (std::size_t c = 0; c < columns.size(); ++c) {
    if (columns[c].role == Role::Slot) {
      cellOfColumn[c] = row.cells.size();
      row.cells.push_back({.slot = columns[c].slot,
                           .textStyle = style.decimalComma ? TextStyle::Comma : TextStyle::Point});
    }
  }
  while (records.next(fields, style.separator)) {
    row.whereNumber = records.line();
    if (fields.size() != columns.size()) {
      // A blank line is no row; a spreadsheet may leave one at the end.
      if (fields.size() == 1 && fields[0].empty()) {
        continue;
      }
      sink.problem("строка", row.whereNumber,
                   std::to_string(fields.size()) + " ячеек, а в заголовке " +
                       std::to_string(columns.size()));
      continue;
    }
    std::string_view part;
    std::string_view object;
    bool hasObject = false;
    for (std::size_t c = 0; c < columns.size(); ++c) {
      switch (columns[c].role) {
        case Role::Part:
          part = fields[c];
          break;
        case Role::Object:
          object = fields[c];
          hasObject = true;
          break;
        case Role::Name:
          row.name = fields[c];
          break;
        case Role::Slot:
          row.cells[cellOfColumn[c]].text = fields[c];
          break;
      }
    }
    row.address.assign(part);
    if (hasObject) {
      row.address += '/';
      row.address += object;
    }
    sink.row(row);
  }
}

}  // namespace zelmora::cli
