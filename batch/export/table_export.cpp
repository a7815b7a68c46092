#include "batch/export/table_export.h"

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/address.h"
#include "batch/edit_format.h"
#include "batch/export/exported_name.h"
#include "batch/input_error.h"
#include "batch/json_values.h"
#include "batch/json_writer.h"
#include "batch/ordered_prefetch.h"
#include "batch/row_digest.h"
#include "model/record_entry.h"

namespace zelmora {
namespace {

// Threads, and parts made ahead per thread: memory stays that of a few dozen parts' rows.
constexpr unsigned kMostFormattingThreads = 8;
constexpr std::size_t kPartsAheadPerThread = 2;

// One row of the table: its address, its record (its name bytes and where its values lie) and
// its values.
struct Row {
  std::int32_t part = 0;
  std::int32_t object = -1;  // -1 in the parts table
  const RecordEntry& record;
  std::span<const float> values;

  [[nodiscard]] Address address() const {
    return {.part = part, .object = object >= 0 ? std::optional(object) : std::nullopt};
  }
  // The name as the table writes it, and the row's digest of it.
  [[nodiscard]] RowDigest digest(std::string_view exported) const {
    return rowDigest(address(), record.valueOffset, exported, values);
  }
};

// Writes the rows in one of the two formats.
class TableWriter {
 public:
  virtual ~TableWriter() = default;
  virtual void row(const Row& row) = 0;
  // Part k could not be read; the rows of the others follow.
  virtual void failedPart(std::int32_t k, const CacheError& error) = 0;
  virtual void finish() = 0;
};

class CsvWriter : public TableWriter {
 public:
  CsvWriter(std::ostream& out, ValueBlockKind kind, CsvStyle style, ExportListener& listener)
      : m_out(out), m_style(style), m_listener(listener) {
    const std::vector<std::string> columns = tableColumns(kind);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      m_line += c > 0 ? std::string(1, m_style.separator) + columns[c] : columns[c];
    }
    m_line += "\r\n";
    write();
  }

  void row(const Row& row) override {
    appendRow(m_line, row, m_style);
    writeIfFull();
  }

  // The rows of a part, as appendRow wrote them.
  void rows(std::string_view text) {
    m_line += text;
    writeIfFull();
  }

  // The row as a line of the table, on any thread.
  static void appendRow(std::string& out, const Row& row, CsvStyle style) {
    out += std::to_string(row.part);
    out += style.separator;
    if (row.object >= 0) {
      out += std::to_string(row.object);
      out += style.separator;
    }
    const std::string name = exportedName(row.record.name);
    appendCsvField(out, name, style.separator);
    for (const float value : row.values) {
      out += style.separator;
      appendValueText(out, value, style.decimalComma);
    }
    out += style.separator;
    appendRowDigest(out, row.digest(name));
    out += "\r\n";
  }

  [[nodiscard]] CsvStyle style() const { return m_style; }

  void failedPart(std::int32_t k, const CacheError& error) override {
    m_listener.failedPart(k, error);
  }

  void finish() override {
    write();
    m_out.flush();
  }

 private:
  // The rows are gathered into chunks of this size and written a chunk at a time, not a write
  // per row.
  static constexpr std::size_t kWriteChunk = 1 << 16;

  void writeIfFull() {
    if (m_line.size() >= kWriteChunk) {
      write();
    }
  }

  void write() {
    m_out.write(m_line.data(), static_cast<std::streamsize>(m_line.size()));
    m_line.clear();
  }

  std::ostream& m_out;
  CsvStyle m_style;
  ExportListener& m_listener;
  std::string m_line;  // the rows not yet written; kept, so its memory serves every chunk
};

class JsonTableWriter : public TableWriter {
 public:
  JsonTableWriter(std::ostream& out, ValueBlockKind kind, ExportListener& listener)
      : m_json(out),
        m_columns(tableColumns(kind)),
        m_firstValue(static_cast<std::size_t>(leadingColumns(kind))),
        m_listener(listener) {
    m_json.beginObject()
        .key(edit_format::kTable)
        .string(kind == ValueBlockKind::Object ? "objects" : "parts")
        .key(edit_format::kColumns)
        .beginArray();
    for (const std::string& column : m_columns) {
      m_json.string(column);
    }
    m_json.endArray().key(edit_format::kRows).beginArray();
  }

  void row(const Row& row) override {
    const std::string name = exportedName(row.record.name);
    m_json.beginObject()
        .key(edit_format::kAddress)
        .string(addressText(row.address()))
        .key(edit_format::kName)
        .string(name);
    for (std::size_t slot = 0; slot < row.values.size(); ++slot) {
      m_json.key(m_columns[m_firstValue + slot]);
      writeValue(m_json, row.values[slot]);
    }
    m_digest.clear();
    appendRowDigest(m_digest, row.digest(name));
    m_json.key(edit_format::kDigestColumn).string(m_digest).endObject();
  }

  void failedPart(std::int32_t k, const CacheError& error) override {
    m_listener.failedPart(k, error);
    m_failed.emplace_back(k, error);
  }

  void finish() override {
    m_json.endArray().key(edit_format::kErrors).beginArray();
    for (const auto& [k, error] : m_failed) {
      m_json.beginObject().key(edit_format::kAddress).string(addressText({.part = k})).key("error");
      writeError(m_json, kindName(error.kind()), error.what());
      m_json.endObject();
    }
    m_json.endArray().endObject().finish();
  }

 private:
  JsonWriter m_json;
  std::vector<std::string> m_columns;
  std::size_t m_firstValue;
  ExportListener& m_listener;
  std::vector<std::pair<std::int32_t, CacheError>> m_failed;
  std::string m_digest;
};

// Whether the row of this name is in the table.
bool isExported(const std::optional<NamePattern>& only, std::string_view name) {
  return !only || only->matchesNameBytes(name);
}

// The parts whose rows the table holds: first, first + 1, ... first + count - 1.
struct PartRange {
  std::int32_t first = 0;
  std::int32_t count = 0;
  [[nodiscard]] std::int32_t end() const { return first + count; }
};

// The one part asked for, or every part; InputError for a part the file does not have.
PartRange partsOf(const OpenedFile& opened, std::optional<std::int32_t> part) {
  const std::int32_t partCount = opened.table.partCount();
  if (!part) {
    return {.count = partCount};
  }
  if (*part >= partCount) {
    throw InputError("--part: части " + std::to_string(*part) + " нет: частей в файле " +
                     std::to_string(partCount));
  }
  return {.first = *part, .count = 1};
}

// The rows of one part as CSV text, or why its objects could not be read.
struct PartRows {
  std::string text;
  std::optional<CacheError> error;
};

void exportObjects(const std::string& path, const OpenedFile& opened, FileSystem& files,
                   PartRange parts, const std::optional<NamePattern>& only, TableWriter& writer) {
  for (std::int32_t k = parts.first; k < parts.end(); ++k) {
    try {
      const PartContents part = readPartContents(path, opened.table, k, files);
      for (std::size_t j = 0; j < part.objectValues.size(); ++j) {
        if (!isExported(only, part.objects[j].name)) {
          continue;
        }
        writer.row({k, static_cast<std::int32_t>(j), part.objects[j], part.objectValues[j]});
      }
    } catch (const CacheError& error) {
      writer.failedPart(k, error);
    }
  }
}

// The CSV rows of the next parts are read and written as text on a few threads, as writing the
// values as text costs most; they are written out in order.
void exportObjectsCsv(const std::string& path, const OpenedFile& opened, FileSystem& files,
                      PartRange range, const std::optional<NamePattern>& only, CsvWriter& writer) {
  const CsvStyle style = writer.style();
  const unsigned threads = prefetchThreads(kMostFormattingThreads);
  OrderedPrefetch<PartRows> parts(
      static_cast<std::size_t>(range.count),
      [&](std::size_t index) {
        const auto k = range.first + static_cast<std::int32_t>(index);
        PartRows rows;
        try {
          const PartContents part = readPartContents(path, opened.table, k, files);
          for (std::size_t j = 0; j < part.objectValues.size(); ++j) {
            if (!isExported(only, part.objects[j].name)) {
              continue;
            }
            CsvWriter::appendRow(
                rows.text, {k, static_cast<std::int32_t>(j), part.objects[j], part.objectValues[j]},
                style);
          }
        } catch (const CacheError& error) {
          rows.error = error;
        }
        return rows;
      },
      threads, threads * kPartsAheadPerThread);
  for (std::int32_t k = range.first; k < range.end(); ++k) {
    const PartRows rows = parts.take();
    if (rows.error) {
      writer.failedPart(k, *rows.error);
    } else {
      writer.rows(rows.text);
    }
  }
}

void exportParts(const std::string& path, const OpenedFile& opened, FileSystem& files,
                 PartRange parts, const std::optional<NamePattern>& only, TableWriter& writer) {
  for (std::int32_t k = parts.first; k < parts.end(); ++k) {
    const PartEntry& entry = opened.table.entry(k);
    if (!isExported(only, entry.name)) {
      continue;
    }
    try {
      writer.row({k, -1, entry, selectPart(path, opened.table, k, files).values});
    } catch (const SelectionFailed& error) {
      // A part whose objects do not list still has its values.
      if (error.partValues()) {
        writer.row({k, -1, entry, *error.partValues()});
      } else {
        writer.failedPart(k, error);
      }
    }
  }
}

}  // namespace

void exportTable(const std::string& path, FileSystem& files, const TableExport& what,
                 std::ostream& out, ExportListener& listener) {
  const OpenedFile opened = openFile(path, files);
  const PartRange parts = partsOf(opened, what.part);
  if (what.format == ExportFormat::Csv && what.table == ValueBlockKind::Object) {
    CsvWriter writer(out, what.table, what.style, listener);
    exportObjectsCsv(path, opened, files, parts, what.name, writer);
    writer.finish();
    return;
  }
  std::unique_ptr<TableWriter> writer;
  if (what.format == ExportFormat::Json) {
    writer = std::make_unique<JsonTableWriter>(out, what.table, listener);
  } else {
    writer = std::make_unique<CsvWriter>(out, what.table, what.style, listener);
  }
  if (what.table == ValueBlockKind::Object) {
    exportObjects(path, opened, files, parts, what.name, *writer);
  } else {
    exportParts(path, opened, files, parts, what.name, *writer);
  }
  writer->finish();
}

}  // namespace zelmora
