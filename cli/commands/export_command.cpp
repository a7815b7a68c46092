// export: the value blocks of every part or every object as one table, CSV or JSON, written
// part by part as it is read, so memory stays that of one part.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/address.h"
#include "batch/export/exported_name.h"
#include "batch/export/table_format.h"
#include "batch/json_values.h"
#include "batch/json_writer.h"
#include "batch/ordered_prefetch.h"
#include "cli/commands/commands.h"
#include "cli/file_output.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"

namespace zelmora::cli {
namespace {

// Threads, and parts made ahead per thread: memory stays that of a few dozen parts' rows.
constexpr unsigned kMostFormattingThreads = 8;
constexpr std::size_t kPartsAheadPerThread = 2;

struct Arguments {
  std::string path;
  std::string table = "objects";
  std::string format = "csv";
  std::string outPath;
  bool russian = false;
};

// One row of the table: its address, its name bytes and its values.
struct Row {
  std::int32_t part = 0;
  std::int32_t object = -1;  // -1 in the parts table
  std::string_view name;
  std::span<const float> values;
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
  CsvWriter(std::ostream& out, TableKind kind, CsvStyle style, std::ostream& err)
      : m_out(out), m_style(style), m_err(err) {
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
    appendCsvField(out, exportedName(row.name), style.separator);
    for (const float value : row.values) {
      out += style.separator;
      appendValueText(out, value, style.decimalComma);
    }
    out += "\r\n";
  }

  [[nodiscard]] CsvStyle style() const { return m_style; }

  void failedPart(std::int32_t k, const CacheError& error) override {
    m_err << "zelmora-cli: часть " << k << " не прочитана, её строк нет в таблице: " << error.what()
          << '\n';
  }

  void finish() override {
    write();
    m_out.flush();
  }

 private:
  // Rows go to the stream a chunk at a time: one write per row cost more than the row's text.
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
  std::ostream& m_err;
  std::string m_line;  // the rows not yet written; kept, so its memory serves every chunk
};

class JsonTableWriter : public TableWriter {
 public:
  JsonTableWriter(std::ostream& out, TableKind kind, std::ostream& err)
      : m_json(out),
        m_columns(tableColumns(kind)),
        m_firstValue(static_cast<std::size_t>(leadingColumns(kind))),
        m_err(err) {
    m_json.beginObject()
        .key("table")
        .string(kind == TableKind::Objects ? "objects" : "parts")
        .key("columns")
        .beginArray();
    for (const std::string& column : m_columns) {
      m_json.string(column);
    }
    m_json.endArray().key("rows").beginArray();
  }

  void row(const Row& row) override {
    const Address address{.part = row.part,
                          .object = row.object >= 0 ? std::optional(row.object) : std::nullopt};
    m_json.beginObject()
        .key("address")
        .string(addressText(address))
        .key("name")
        .string(exportedName(row.name));
    for (std::size_t slot = 0; slot < row.values.size(); ++slot) {
      m_json.key(m_columns[m_firstValue + slot]);
      writeValue(m_json, row.values[slot]);
    }
    m_json.endObject();
  }

  void failedPart(std::int32_t k, const CacheError& error) override {
    m_err << "zelmora-cli: часть " << k << " не прочитана: " << error.what() << '\n';
    m_failed.emplace_back(k, error);
  }

  void finish() override {
    m_json.endArray().key("errors").beginArray();
    for (const auto& [k, error] : m_failed) {
      m_json.beginObject().key("address").string(addressText({.part = k})).key("error");
      writeError(m_json, kindName(error.kind()), error.what());
      m_json.endObject();
    }
    m_json.endArray().endObject().finish();
  }

 private:
  JsonWriter m_json;
  std::vector<std::string> m_columns;
  std::size_t m_firstValue;
  std::ostream& m_err;
  std::vector<std::pair<std::int32_t, CacheError>> m_failed;
};

// The rows of one part as CSV text, or why its objects could not be read.
struct PartRows {
  std::string text;
  std::optional<CacheError> error;
};

void exportObjects(const std::string& path, const OpenedFile& opened, FileSystem& files,
                   TableWriter& writer) {
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    try {
      const SelectedPart selected = selectPart(path, opened.table, k, files);
      const std::vector<ObjectValues> values = readObjects(path, selected.objects, files);
      for (std::size_t j = 0; j < values.size(); ++j) {
        writer.row({k, static_cast<std::int32_t>(j), selected.objects[j].name, values[j]});
      }
    } catch (const CacheError& error) {
      writer.failedPart(k, error);
    }
  }
}

// The CSV rows of the next parts are read and written as text on a few threads, as writing the
// values as text costs most; they are written out in order.
void exportObjectsCsv(const std::string& path, const OpenedFile& opened, FileSystem& files,
                      CsvWriter& writer) {
  const CsvStyle style = writer.style();
  const unsigned threads = prefetchThreads(kMostFormattingThreads);
  OrderedPrefetch<PartRows> parts(
      static_cast<std::size_t>(opened.table.partCount()),
      [&](std::size_t index) {
        const auto k = static_cast<std::int32_t>(index);
        PartRows rows;
        try {
          const SelectedPart selected = selectPart(path, opened.table, k, files);
          const std::vector<ObjectValues> values = readObjects(path, selected.objects, files);
          for (std::size_t j = 0; j < values.size(); ++j) {
            CsvWriter::appendRow(
                rows.text, {k, static_cast<std::int32_t>(j), selected.objects[j].name, values[j]},
                style);
          }
        } catch (const CacheError& error) {
          rows.error = error;
        }
        return rows;
      },
      threads, threads * kPartsAheadPerThread);
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    const PartRows rows = parts.take();
    if (rows.error) {
      writer.failedPart(k, *rows.error);
    } else {
      writer.rows(rows.text);
    }
  }
}

void exportParts(const std::string& path, const OpenedFile& opened, FileSystem& files,
                 TableWriter& writer) {
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    const std::string& name = opened.table.entry(k).name;
    try {
      writer.row({k, -1, name, selectPart(path, opened.table, k, files).values});
    } catch (const SelectionFailed& error) {
      // A part whose objects do not list still has its values.
      if (error.partValues()) {
        writer.row({k, -1, name, *error.partValues()});
      } else {
        writer.failedPart(k, error);
      }
    }
  }
}

void exportTable(const Arguments& arguments, const CommandContext& context, std::ostream& out) {
  const OpenedFile opened = openFile(arguments.path, context.files);
  const TableKind kind = arguments.table == "parts" ? TableKind::Parts : TableKind::Objects;
  std::unique_ptr<TableWriter> writer;
  CsvWriter* csv = nullptr;
  if (context.json || arguments.format == "json") {
    writer = std::make_unique<JsonTableWriter>(out, kind, context.err);
  } else {
    auto made = std::make_unique<CsvWriter>(
        out, kind, arguments.russian ? kRussianStyle : kPointStyle, context.err);
    csv = made.get();
    writer = std::move(made);
  }
  if (kind == TableKind::Objects && csv != nullptr) {
    exportObjectsCsv(arguments.path, opened, context.files, *csv);
  } else if (kind == TableKind::Objects) {
    exportObjects(arguments.path, opened, context.files, *writer);
  } else {
    exportParts(arguments.path, opened, context.files, *writer);
  }
  writer->finish();
}

void checkChoice(const char* option, const std::string& given, const char* first,
                 const char* second) {
  if (given != first && given != second) {
    throw UsageError(std::string(option) + ": ожидается " + first + " или " + second +
                     ", получено «" + given + "»");
  }
}

void run(const Arguments& arguments, const CommandContext& context) {
  checkChoice("--table", arguments.table, "objects", "parts");
  checkChoice("--format", arguments.format, "csv", "json");
  if (arguments.outPath.empty() || arguments.outPath == "-") {
    exportTable(arguments, context, context.out);
    return;
  }
  FileOutput output(arguments.outPath);
  exportTable(arguments, context, output.stream());
  output.finish();
}

}  // namespace

namespace {

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  // The choices are checked by the command, so that a wrong one is told by its name.
  command.add_option("--table", arguments.table, "таблица: objects (по умолчанию) или parts")
      ->type_name("ТАБЛИЦА");
  command.add_option("--format", arguments.format, "формат: csv (по умолчанию) или json")
      ->type_name("ФОРМАТ");
  command.add_option("-o", arguments.outPath, "записать таблицу в файл ВЫВОД вместо stdout")
      ->type_name("ВЫВОД");
  command.add_flag("--ru", arguments.russian,
                   "CSV для русской локали: «;» между ячейками и десятичная запятая");
}

}  // namespace

const CommandSetup kExportSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
