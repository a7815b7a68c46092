// The export's CSV read back in blocks of whole records, in any style a spreadsheet saves it:
// the separator after the header's first column, quoted cells or not, a decimal point or comma
// in each value cell, blank rows skipped. Each block is checked for UTF-8, split into cells, its
// values read and its rows checked by the sink on a worker thread, a few blocks ahead of the
// rows the sink takes in input order, so a table of millions of rows is read in the memory of a
// few blocks. Messages name a row by its record's number in the input, as a spreadsheet numbers
// its rows: the header, blank rows and those before the header counted.
#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "batch/apply/edit_blocks.h"
#include "batch/apply/edit_readers.h"
#include "batch/apply/number_spelling.h"
#include "batch/apply/text_encoding.h"
#include "batch/edit_format.h"
#include "batch/input_error.h"
#include "batch/quoted_text.h"
#include "batch/utf8_check.h"
#include "model/format.h"
#include "model/value_blocks.h"
#include "text/slot_names.h"

namespace zelmora {
namespace {

// The most records of a block, so that one of short records holds no more rows than one of the
// export's.
constexpr std::ptrdiff_t kMostRecords = 2048;
// With more threads, the rows are checked faster than they are taken in order.
constexpr ReadingThreads kReadingThreads{.most = 8, .aheadEach = 4};

// Quoted fields, unquoted; a deque so that the views into them stay valid.
using Unquoted = std::deque<std::string>;

enum class RecordEnd { Complete, Incomplete, Malformed };

// Reads the RFC 4180 record at `at` of bytes into fields (views into bytes, or into strings
// added to unquoted) and moves `at` past it. Incomplete when bytes end before the record does,
// unless atEnd, when their end ends it; a quote left open is Incomplete even then. Malformed
// when a closing quote is followed by something else than the separator or a line end.
RecordEnd parseRecord(std::string_view bytes, std::size_t& at, bool atEnd, char separator,
                      std::vector<std::string_view>& fields, Unquoted& unquoted) {
  fields.clear();
  const char* const data = bytes.data();
  const std::size_t end = bytes.size();
  std::size_t next = at;
  while (true) {
    if (next < end && data[next] == '"') {
      std::string& text = unquoted.emplace_back();
      ++next;
      while (true) {
        if (next >= end) {
          return RecordEnd::Incomplete;
        }
        if (data[next] == '"') {
          if (next + 1 >= end && !atEnd) {
            return RecordEnd::Incomplete;
          }
          if (next + 1 < end && data[next + 1] == '"') {
            text += '"';
            next += 2;
            continue;
          }
          ++next;
          break;
        }
        text += data[next++];
      }
      fields.emplace_back(text);
    } else {
      const std::size_t start = next;
      while (next < end && data[next] != separator && data[next] != '\n' && data[next] != '\r') {
        ++next;
      }
      fields.emplace_back(data + start, next - start);
    }
    if (next >= end) {
      if (!atEnd) {
        return RecordEnd::Incomplete;
      }
      at = next;
      return RecordEnd::Complete;
    }
    if (data[next] == separator) {
      ++next;
      continue;
    }
    if (data[next] == '\r') {
      if (next + 1 >= end && !atEnd) {
        return RecordEnd::Incomplete;
      }
      if (next + 1 < end && data[next + 1] == '\n') {
        ++next;
      }
    } else if (data[next] != '\n') {
      return RecordEnd::Malformed;
    }
    at = next + 1;
    return RecordEnd::Complete;
  }
}

// What ends the reading of the input, at the record that follows `recordsBefore` whole ones of
// its block.
struct ReadFailure {
  enum class Kind { TooLong, QuoteOpen, AfterQuote, NotUtf8 } kind = Kind::TooLong;
  std::int64_t recordsBefore = 0;
};

std::string failureMessage(ReadFailure::Kind kind, std::int64_t line) {
  const std::string where = "строка " + std::to_string(line) + " правок";
  switch (kind) {
    case ReadFailure::Kind::TooLong:
      return where + " длиннее " + std::to_string(kLongestRecord) + " байт";
    case ReadFailure::Kind::QuoteOpen:
      return where + ": кавычка не закрыта до конца ввода";
    case ReadFailure::Kind::NotUtf8:
      // The usual other encoding of a Russian spreadsheet's tables.
      return where +
             " не в UTF-8: таблица сохранена в другой кодировке; таблицу в cp1251 "
             "(Windows-1251) читает --encoding cp1251";
    case ReadFailure::Kind::AfterQuote:
      break;
  }
  return where + ": после закрывающей кавычки ожидается разделитель";
}

// Whole records of the input, one block after another; the last block is what is left at the
// end of the input.
struct Block {
  std::vector<char> bytes;
  std::optional<ReadFailure> failure;  // a record too long to be a row, after the bytes
};

class CsvInput {
 public:
  explicit CsvInput(std::istream& in) : m_input(in) {}

  // The bytes of a block done with; on any thread.
  void recycle(std::vector<char> bytes) { m_input.recycle(std::move(bytes)); }
  // Whether the input ends within its first block.
  bool endsInFirstBlock() {
    m_input.fillTo(kBlockBytes);
    return m_input.exhausted() && m_input.bytes().size() <= kBlockBytes;
  }

  // The bytes at the start of the input, for telling the style; fewer at its end.
  std::string_view peek(std::size_t count) {
    m_input.fillTo(count);
    return m_input.bytes().substr(0, count);
  }

  // The header, record `record` of the input: its fields, valid while the input is read. Throws
  // InputError as a block tells it.
  void header(std::vector<std::string_view>& fields, char separator, std::int64_t record) {
    while (true) {
      std::size_t at = 0;
      m_unquoted.clear();
      const RecordEnd end =
          parseRecord(m_input.bytes(), at, m_input.exhausted(), separator, fields, m_unquoted);
      if (end == RecordEnd::Complete) {
        m_header = m_input.cut(at);
        return;
      }
      if (end == RecordEnd::Malformed) {
        throw InputError(failureMessage(ReadFailure::Kind::AfterQuote, record));
      }
      if (m_input.bytes().size() > kLongestRecord) {
        throw InputError(failureMessage(ReadFailure::Kind::TooLong, record));
      }
      if (m_input.exhausted()) {
        throw InputError(failureMessage(ReadFailure::Kind::QuoteOpen, record));
      }
      m_input.fill(kBlockBytes);
    }
  }

  // The header's bytes, once read.
  [[nodiscard]] std::string_view headerBytes() const { return {m_header.data(), m_header.size()}; }

  // The next block of whole records, about kBlockBytes long; nullopt once the input is read or
  // a block told a failure.
  std::optional<Block> nextBlock(char separator) {
    m_input.fillTo(kBlockBytes);
    if (m_input.bytes().empty() || m_stopped) {
      return std::nullopt;
    }
    Block block;
    const std::optional<std::size_t> cut = blockEnd(separator);
    if (!cut) {
      m_stopped = true;
      block.failure = ReadFailure{};
      return block;
    }
    block.bytes = m_input.cut(*cut);
    return block;
  }

 private:
  // Where the first kBlockBytes of the buffer, or the records that reach past them, or the first
  // kMostRecords records end; more of the input is read while the first record is not whole.
  // nullopt for a record too long.
  std::optional<std::size_t> blockEnd(char separator) {
    const std::string_view buffer = m_input.bytes();
    const char* const data = buffer.data();
    const std::size_t searched = std::min(kBlockBytes, buffer.size());
    // Without a quote every line feed ends a record.
    if (std::memchr(data, '"', searched) == nullptr) {
      if (std::count(data, data + searched, '\n') <= kMostRecords) {
        if (m_input.exhausted() && buffer.size() <= kBlockBytes) {
          return buffer.size();
        }
        const auto* lineFeed = static_cast<const char*>(::memrchr(data, '\n', searched));
        if (lineFeed != nullptr) {
          return static_cast<std::size_t>(lineFeed - data) + 1;
        }
      } else {
        const char* lineFeed = data;
        for (std::ptrdiff_t records = 0; records < kMostRecords; ++records) {
          lineFeed = static_cast<const char*>(std::memchr(
                         lineFeed, '\n', static_cast<std::size_t>(data + searched - lineFeed))) +
                     1;
        }
        return static_cast<std::size_t>(lineFeed - data);
      }
    }
    std::vector<std::string_view> fields;
    Unquoted unquoted;
    std::size_t at = 0;
    for (std::ptrdiff_t records = 0;;) {
      std::size_t next = at;
      unquoted.clear();
      const std::string_view bytes = m_input.bytes();
      switch (parseRecord(bytes, next, m_input.exhausted(), separator, fields, unquoted)) {
        case RecordEnd::Complete:
          at = next;
          if (at >= kBlockBytes || at == bytes.size() || ++records == kMostRecords) {
            return at;
          }
          continue;
        case RecordEnd::Malformed:
          // The block's own reading stops there and tells it.
          return bytes.size();
        case RecordEnd::Incomplete:
          break;
      }
      if (at > 0) {
        return at;
      }
      if (m_input.exhausted()) {
        // A quote left open to the end of the input: the block's own reading tells it.
        return bytes.size();
      }
      if (bytes.size() > kLongestRecord) {
        return std::nullopt;
      }
      m_input.fill(kBlockBytes);
    }
  }

  EditInput m_input;
  std::vector<char> m_header;  // the header's bytes, which its fields view
  Unquoted m_unquoted;         // and its quoted fields
  bool m_stopped = false;
};

enum class Role { Part, Object, Name, Slot, Digest };

struct Column {
  Role role = Role::Slot;
  int slot = 0;
};

std::vector<Column> headerColumns(const std::vector<std::string_view>& header) {
  std::map<std::string, Column, std::less<>> known = {
      {std::string(edit_format::kPartColumn), {Role::Part}},
      {std::string(edit_format::kObjectColumn), {Role::Object}},
      {std::string(edit_format::kNameColumn), {Role::Name}},
      {std::string(edit_format::kDigestColumn), {Role::Digest}}};
  const bool objects =
      std::find(header.begin(), header.end(), edit_format::kObjectColumn) != header.end();
  const int count = objects ? format::kObjectValueCount : format::kPartValueCount;
  for (int slot = 0; slot < count; ++slot) {
    known[objects ? objectSlotName(slot) : partSlotName(slot)] = {Role::Slot, slot};
  }
  std::vector<Column> columns;
  for (const std::string_view name : header) {
    const auto found = known.find(name);
    if (found == known.end()) {
      throw InputError("в заголовке правок неизвестный столбец " + quotedText(name) +
                       ": ожидаются столбцы таблицы export");
    }
    columns.push_back(found->second);
    known.erase(found);
  }
  for (const Role required : {Role::Part, Role::Name}) {
    if (std::none_of(columns.begin(), columns.end(),
                     [required](const Column& c) { return c.role == required; })) {
      throw InputError(std::string("в заголовке правок нет столбца «") +
                       std::string(required == Role::Part ? edit_format::kPartColumn
                                                          : edit_format::kNameColumn) +
                       "»");
    }
  }
  return columns;
}

// How the rows of the table are made of their records' fields.
struct RowLayout {
  std::vector<Column> columns;
  std::size_t partColumn = 0;
  std::optional<std::size_t> objectColumn;
  // A row with a cell for each value column, in column order, read with the decimal point, and
  // no texts yet.
  RowEdit empty;
  // The first and the last value column, when no other column lies between them.
  std::optional<std::pair<std::size_t, std::size_t>> valueColumns;
};

RowLayout rowLayout(std::vector<Column> columns) {
  RowLayout layout{.columns = std::move(columns)};
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    switch (layout.columns[c].role) {
      case Role::Part:
        layout.partColumn = c;
        break;
      case Role::Object:
        layout.objectColumn = c;
        break;
      case Role::Name:
      case Role::Digest:
        break;
      case Role::Slot:
        layout.empty.cells.push_back(
            {.slot = layout.columns[c].slot, .textStyle = TextStyle::Point});
        break;
    }
  }
  const auto isSlot = [](const Column& column) { return column.role == Role::Slot; };
  const auto first = std::find_if(layout.columns.begin(), layout.columns.end(), isSlot);
  const auto last = std::find_if(layout.columns.rbegin(), layout.columns.rend(), isSlot).base();
  if (first != layout.columns.end() && std::all_of(first, last, isSlot)) {
    layout.valueColumns.emplace(first - layout.columns.begin(), last - layout.columns.begin() - 1);
  }
  return layout;
}

// "P" or "P/J", from a record's fields.
void putAddress(const RowLayout& layout, std::span<const std::string_view> fields,
                std::string& address) {
  address.assign(fields[layout.partColumn]);
  if (layout.objectColumn) {
    address += '/';
    address += fields[*layout.objectColumn];
  }
}

// Whether the value cells of a record, unquoted and with "," between them, are read with the
// decimal point and none has grouped digits, as in every row of an export: without a quote none
// holds a comma, and without a space, an apostrophe or a character past ASCII none groups its
// digits but with points alone ("1.234.567"), which a table with "," between its cells does not
// write. One look at the record's values, not one at each cell.
bool pointValues(const RowLayout& layout, std::span<const std::string_view> fields) {
  if (!layout.valueColumns) {
    return false;
  }
  const std::string_view first = fields[layout.valueColumns->first];
  const std::string_view last = fields[layout.valueColumns->second];
  return !mayGroupDigits(std::string_view(
      first.data(), static_cast<std::size_t>(last.data() - first.data()) + last.size()));
}

// The row of a record's fields, its cells read with the decimal point; spellCells tells the
// spelling of each when pointValues does not.
void fillRow(const RowLayout& layout, std::span<const std::string_view> fields, RowEdit& row) {
  putAddress(layout, fields, row.address);
  std::size_t cell = 0;
  for (std::size_t c = 0; c < layout.columns.size(); ++c) {
    if (layout.columns[c].role == Role::Name) {
      row.name = fields[c];
    } else if (layout.columns[c].role == Role::Digest) {
      row.digest = fields[c];
    } else if (layout.columns[c].role == Role::Slot) {
      row.cells[cell++].text = fields[c];
    }
  }
}

// Each cell of the row read in the spelling it has. The index of the first cell whose digits
// are grouped, which the row cannot take, when one is.
std::optional<std::size_t> spellCells(RowEdit& row) {
  std::optional<std::size_t> grouped;
  for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
    const NumberSpelling spelling = numberSpelling(*row.cells[cell].text);
    if (spelling == NumberSpelling::Grouped && !grouped) {
      grouped = cell;
    }
    row.cells[cell].textStyle = textStyleOf(spelling);
  }
  return grouped;
}

// The cells of the row back to the decimal point, as pointValues found them.
void readWithPoints(RowEdit& row) {
  for (CellEdit& cell : row.cells) {
    cell.textStyle = TextStyle::Point;
  }
}

// Why a row cannot take its cell whose digits are grouped.
std::string groupedCellProblem(const RowLayout& layout, const RowEdit& row, std::size_t cell) {
  const ValueBlockKind kind = layout.objectColumn ? ValueBlockKind::Object : ValueBlockKind::Part;
  return row.address + ": " + slotText(kind, row.cells[cell].slot) + ": " +
         groupedNumberProblem(*row.cells[cell].text);
}

// A record of empty fields only, as a spreadsheet saves a blank row: no row.
bool isBlank(std::span<const std::string_view> fields) {
  return std::all_of(fields.begin(), fields.end(),
                     [](std::string_view field) { return field.empty(); });
}

// A block split into records, each row of them checked ahead by the sink, for the rows to be
// taken in order. The views point into its own bytes and strings, which stay where they are
// when it moves.
struct ParsedBlock {
  struct Record {
    std::int64_t index = 0;  // among the block's records
    std::size_t fieldCount = 0;
    std::size_t firstField = 0;  // in fields, for a record with a field per column
    // In problems, for a record with a field per column that is no row.
    std::optional<std::size_t> problem;
  };

  std::vector<char> bytes;
  Unquoted unquoted;
  // The records that are no blank row, in order; those with a field per column put their
  // fields in `fields`, and are rows unless they have a problem.
  std::vector<Record> records;
  std::vector<std::string_view> fields;
  std::vector<std::string> problems;
  // The checks of the first checkedRows of its rowCount rows.
  std::unique_ptr<EditSink::Ahead> ahead;
  std::size_t rowCount = 0;
  std::size_t checkedRows = 0;
  std::int64_t recordCount = 0;  // blank rows included
  std::optional<ReadFailure> failure;
  bool end = false;  // the input was read before this block
};

// Splits block on a worker thread and has sink check its rows there: its bytes hold whole
// records only, so their end ends the last one.
ParsedBlock parseBlock(std::optional<Block> block, char separator, const RowLayout& layout,
                       EditSink& sink) {
  ParsedBlock parsed;
  if (!block) {
    parsed.end = true;
    return parsed;
  }
  parsed.bytes = std::move(block->bytes);
  parsed.failure = block->failure;
  parsed.ahead = sink.ahead();
  const std::string_view bytes(parsed.bytes.data(), parsed.bytes.size());
  // The block's records stop before the one that holds the first byte that is no UTF-8.
  const std::size_t utf8End = firstNonUtf8(bytes).value_or(SIZE_MAX);
  const std::size_t columnCount = layout.columns.size();
  std::vector<std::string_view> fields;
  RowEdit row = layout.empty;
  bool spelled = false;  // a cell of row may be read with another style than the point's
  for (std::size_t at = 0; at < bytes.size(); ++parsed.recordCount) {
    const std::size_t quotedBefore = parsed.unquoted.size();
    const RecordEnd end = parseRecord(bytes, at, true, separator, fields, parsed.unquoted);
    if (end != RecordEnd::Complete || at > utf8End) {
      const ReadFailure::Kind kind = at > utf8End                  ? ReadFailure::Kind::NotUtf8
                                     : end == RecordEnd::Malformed ? ReadFailure::Kind::AfterQuote
                                                                   : ReadFailure::Kind::QuoteOpen;
      parsed.failure = ReadFailure{.kind = kind, .recordsBefore = parsed.recordCount};
      break;
    }
    // A spreadsheet saves a blank row as a blank line or as separators only.
    if (isBlank(fields)) {
      continue;
    }
    ParsedBlock::Record& record = parsed.records.emplace_back(
        ParsedBlock::Record{parsed.recordCount, fields.size(), parsed.fields.size()});
    if (fields.size() != columnCount) {
      continue;
    }
    parsed.fields.insert(parsed.fields.end(), fields.begin(), fields.end());
    fillRow(layout, fields, row);
    if (separator == ',' && parsed.unquoted.size() == quotedBefore && pointValues(layout, fields)) {
      if (spelled) {
        readWithPoints(row);
        spelled = false;
      }
    } else {
      spelled = true;
      if (const std::optional<std::size_t> grouped = spellCells(row)) {
        record.problem = parsed.problems.size();
        parsed.problems.push_back(groupedCellProblem(layout, row, *grouped));
        continue;
      }
    }
    if (parsed.checkedRows == parsed.rowCount && parsed.ahead->check(row)) {
      ++parsed.checkedRows;
    }
    ++parsed.rowCount;
  }
  return parsed;
}

// The separator that follows the header's first column, quoted or not; throws InputError for
// a start of no table.
char headerSeparator(std::string_view start) {
  std::string_view rest = start;
  const bool quoted = rest.starts_with('"');
  rest.remove_prefix(quoted ? 1 : 0);
  const bool named = rest.starts_with(edit_format::kPartColumn) &&
                     (!quoted || rest.substr(edit_format::kPartColumn.size()).starts_with('"'));
  rest.remove_prefix(named ? edit_format::kPartColumn.size() + (quoted ? 1 : 0) : rest.size());
  if (!rest.empty() && (rest.front() == ',' || rest.front() == ';' || rest.front() == '\t')) {
    return rest.front();
  }
  // Every other byte of UTF-16's ASCII is zero.
  const std::size_t zero = start.find('\0');
  if (zero != std::string_view::npos) {
    throw InputError(std::string("правки похожи на UTF-16 без метки порядка байт: их читает "
                                 "--encoding ") +
                     (zero % 2 == 0 ? "utf-16be" : "utf-16"));
  }
  throw InputError(kNoKnownForm);
}

}  // namespace

void readCsvEdits(std::istream& in, EditSink& sink, std::int64_t headerRecord) {
  CsvInput input(in);
  // "part" and the separator, or the same in quotes.
  constexpr std::size_t kLead = edit_format::kPartColumn.size() + 3;
  const char separator = headerSeparator(input.peek(kLead));
  std::vector<std::string_view> fields;
  input.header(fields, separator, headerRecord);
  if (firstNonUtf8(input.headerBytes())) {
    throw InputError(failureMessage(ReadFailure::Kind::NotUtf8, headerRecord));
  }

  const RowLayout layout = rowLayout(headerColumns(fields));
  // The rows as they are taken: their checks were made with the block.
  RowEdit row = layout.empty;
  // Threads would cost more than they bring to a single block.
  InOrderBlocks<Block, ParsedBlock> blocks(
      input.endsInFirstBlock() ? kNoReadingThreads : kReadingThreads,
      [&] { return input.nextBlock(separator); },
      [&](std::optional<Block> block) {
        return parseBlock(std::move(block), separator, layout, sink);
      });

  std::int64_t recordsBefore = headerRecord;  // the header and the blank lines before it
  const std::size_t columnCount = layout.columns.size();
  for (ParsedBlock block = blocks.take(); !block.end; block = blocks.take()) {
    std::size_t rows = 0;
    for (const ParsedBlock::Record& record : block.records) {
      row.whereNumber = recordsBefore + record.index + 1;
      if (record.fieldCount != columnCount) {
        sink.problem("строка", row.whereNumber,
                     std::to_string(record.fieldCount) + " ячеек, а в заголовке " +
                         std::to_string(columnCount));
        continue;
      }
      if (record.problem) {
        sink.problem("строка", row.whereNumber, block.problems[*record.problem]);
        continue;
      }
      const auto cells = std::span(block.fields).subspan(record.firstField, columnCount);
      if (rows++ < block.checkedRows) {
        putAddress(layout, cells, row.address);
        sink.row(row, block.ahead.get());
      } else {
        RowEdit whole = layout.empty;
        whole.whereNumber = row.whereNumber;
        fillRow(layout, cells, whole);
        static_cast<void>(spellCells(whole));
        sink.row(whole, nullptr);
      }
    }
    if (block.failure) {
      throw InputError(
          failureMessage(block.failure->kind, recordsBefore + block.failure->recordsBefore + 1));
    }
    recordsBefore += block.recordCount;
    input.recycle(std::move(block.bytes));
  }
}

}  // namespace zelmora
