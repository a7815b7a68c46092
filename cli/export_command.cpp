// export: the value blocks of every part or every object as one table, CSV or JSON, written
// part by part as it is read, so memory stays that of one part.
#include <memory>
#include <string>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "cli/command.h"
#include "cli/export_json.h"
#include "cli/export_name.h"
#include "cli/export_output.h"
#include "cli/export_table.h"
#include "model/cache_error.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::string table = "objects";
  std::string format = "csv";
  std::string outPath;
  // Read for CSV alone; run() ignores it once JSON is chosen.
  bool russian = false;
};

// One row of the table: its address, its name bytes and its values.
struct Row {
  std::int32_t part = 0;
  std::int32_t object = -1;  // -1 in the parts table
  // name and values are views, so a Row is good only while what it points to lives; the writers
  // turn both into text before row() returns.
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
  // Called once, after the last row or failed part. Whatever is still in the Output's buffer goes
  // out here.
  virtual void finish() = 0;
};

// The header line is written by the constructor, so a table without a single row still names its
// columns. Failed parts are told on the error stream and leave no mark in the table itself.
class CsvWriter : public TableWriter {
 public:
  CsvWriter(Output& output, TableKind kind, CsvStyle style, std::ostream& err)
      : m_output(output), m_style(style), m_err(err) {
    const std::vector<std::string> columns = tableColumns(kind);
    for (std::size_t c = 0; c < columns.size(); ++c) {
      // The separator goes before each column but the first, so no line starts or ends with an
      // empty cell.
      m_output.append(c > 0 ? std::string(1, m_style.separator) + columns[c] : columns[c]);
    }
    m_output.append("\r\n");
  }

  void row(const Row& row) override {
    std::string& out = m_output.buffer();
    out += std::to_string(row.part);
    out += m_style.separator;
    // The parts table has no object column, so -1 drops the cell together with its separator; an
    // empty cell here would shift the name and the values one column to the right of their
    // headings.
    if (row.object >= 0) {
      out += std::to_string(row.object);
      out += m_style.separator;
    }
    // The name is the one cell of free text, so it alone goes through the quoting; the style's
    // separator is passed on because what needs quotes depends on it.
    appendCsvField(out, exportedName(row.name), m_style.separator);
    for (const float value : row.values) {
      out += m_style.separator;
      appendValueText(out, value, m_style.decimalComma);
    }
    out += "\r\n";
    m_output.flushIfFull();
  }

  void failedPart(std::int32_t k, const CacheError& error) override {
    m_err << "zelmora-cli: часть " << k << " не прочитана, её строк нет в таблице: " << error.what()
          << '\n';
  }

  void finish() override { m_output.finish(); }

 private:
  Output& m_output;
  CsvStyle m_style;
  std::ostream& m_err;
};

// One JSON document is kept open across the calls: the constructor opens the outer object and the
// rows array, row() adds elements to that array, and finish() closes both. Calls in another order
// would break the nesting.
class JsonTableWriter : public TableWriter {
 public:
  JsonTableWriter(Output& output, TableKind kind, std::ostream& err)
      : m_output(output),
        m_writer(output),
        m_columns(tableColumns(kind)),
        m_firstValue(static_cast<std::size_t>(leadingColumns(kind))),
        m_err(err) {
    m_writer->StartObject();
    m_writer.key("table");
    m_writer.string(kind == TableKind::Objects ? "objects" : "parts");
    m_writer.key("columns");
    m_writer->StartArray();
    for (const std::string& column : m_columns) {
      m_writer.string(column);
    }
    m_writer->EndArray();
    m_writer.key("rows");
    m_writer->StartArray();
  }

  void row(const Row& row) override {
    m_writer->StartObject();
    m_writer.key("address");
    // Object 7 of part 4 gets the address "4/7", part 4 in the parts table just "4".
    m_writer.string(row.object >= 0 ? std::to_string(row.part) + "/" + std::to_string(row.object)
                                    : std::to_string(row.part));
    m_writer.key("name");
    m_writer.string(exportedName(row.name));
    for (std::size_t slot = 0; slot < row.values.size(); ++slot) {
      m_writer.key(m_columns[m_firstValue + slot]);
      m_writer.value(row.values[slot]);
    }
    m_writer->EndObject();
    m_output.flushIfFull();
  }

  void failedPart(std::int32_t k, const CacheError& error) override {
    m_err << "zelmora-cli: часть " << k << " не прочитана: " << error.what() << '\n';
    // Kept until finish(), as the rows array is still open and the errors have an array of their
    // own after it.
    m_failed.emplace_back(k, error);
  }

  void finish() override {
    m_writer->EndArray();
    // Written even when no part failed, so a reader of the document always finds the key, then
    // with an empty array.
    m_writer.key("errors");
    m_writer->StartArray();
    for (const auto& [k, error] : m_failed) {
      m_writer->StartObject();
      m_writer.key("address");
      m_writer.string(std::to_string(k));
      m_writer.key("error");
      m_writer.error(error);
      m_writer->EndObject();
    }
    m_writer->EndArray();
    m_writer->EndObject();
    m_output.append("\n");
    m_output.finish();
  }

 private:
  Output& m_output;
  JsonWriter m_writer;
  std::vector<std::string> m_columns;
  std::size_t m_firstValue;
  std::ostream& m_err;
  std::vector<std::pair<std::int32_t, CacheError>> m_failed;
};

// Each part is selected and its objects read in full before its first row is written, so a part
// that fails to read adds no rows. The loop then goes on with the next part.
void exportObjects(const std::string& path, const OpenedFile& opened, TableWriter& writer) {
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    try {
      const SelectedPart selected = selectPart(path, opened.table, k);
      const std::vector<ObjectValues> values = readObjects(path, selected.objects);
      for (std::size_t j = 0; j < values.size(); ++j) {
        // Index j ties the three together: the object's number in the part, its name in the
        // selection and its values as read.
        writer.row({k, static_cast<std::int32_t>(j), selected.objects[j].name, values[j]});
      }
    } catch (const CacheError& error) {
      writer.failedPart(k, error);
    }
  }
}

void exportParts(const std::string& path, const OpenedFile& opened, TableWriter& writer) {
  for (std::int32_t k = 0; k < opened.table.partCount(); ++k) {
    // Taken from the part table and not from the selection, so the name is at hand in the handler
    // below too, where selectPart() has thrown.
    const std::string& name = opened.table.entry(k).name;
    try {
      // The temporary selection lives to the end of the full expression, so the span over its
      // values holds while row() runs.
      writer.row({k, -1, name, selectPart(path, opened.table, k).values});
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

void run(const Arguments& arguments, bool json, std::ostream& out, std::ostream& err) {
  // Opened before the Output, which truncates the file at outPath: an input that fails to open
  // leaves an earlier export there untouched.
  const OpenedFile opened = openFile(arguments.path);
  const TableKind kind = arguments.table == "parts" ? TableKind::Parts : TableKind::Objects;
  Output output(out, arguments.outPath);
  // Declared after output, which the writers hold by reference, so that the writer is destroyed
  // first.
  std::unique_ptr<TableWriter> writer;
  if (json || arguments.format == "json") {
    writer = std::make_unique<JsonTableWriter>(output, kind, err);
  } else {
    writer = std::make_unique<CsvWriter>(output, kind,
                                         arguments.russian ? kRussianStyle : kPointStyle, err);
  }
  if (kind == TableKind::Objects) {
    exportObjects(arguments.path, opened, *writer);
  } else {
    exportParts(arguments.path, opened, *writer);
  }
  // Needed even for a table without rows: the Output writes nothing when destroyed, so the
  // buffered tail, and for JSON the closing brackets, would be missing.
  writer->finish();
}

}  // namespace

void addExportCommand(CLI::App& app, Invocation& invocation) {
  // Shared with the callbacks, because the parser fills these fields and the command runs after
  // this function has returned.
  auto arguments = std::make_shared<Arguments>();
  CLI::App* command = addCommand(
      app, invocation, "export",
      "значения всех объектов (или частей) одной таблицей CSV или JSON в stdout или в файл");
  // Lets options follow the positional argument, as in export FILE --table parts.
  command->positionals_at_end(false);
  command->add_option("FILE", arguments->path, "файл cache.bin")->required();
  command->add_option("--table", arguments->table, "таблица: objects (по умолчанию) или parts")
      ->check(CLI::IsMember({"objects", "parts"}));
  command->add_option("--format", arguments->format, "формат: csv (по умолчанию) или json")
      ->check(CLI::IsMember({"csv", "json"}));
  command->add_option("-o", arguments->outPath, "записать в файл OUT вместо stdout")
      ->option_text("OUT");
  command->add_flag("--ru", arguments->russian,
                    "CSV для русской локали: «;» между ячейками и десятичная запятая");
  command->callback([arguments, &invocation] {
    // Parsing only stores the work; the caller runs it later with the stream to write to.
    // invocation is captured by reference, so it must outlive the stored function, and its json
    // and err are read at that later time.
    invocation.run = [arguments, &invocation](std::ostream& out) {
      run(*arguments, invocation.json, out, *invocation.err);
    };
  });
}

}  // namespace zelmora::cli
