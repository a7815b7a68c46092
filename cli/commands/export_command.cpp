// export: the value blocks of every part or every object as one table, CSV or JSON, to stdout
// or to the -o file; batch/export/table_export.h writes it.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "batch/address.h"
#include "batch/export/table_export.h"
#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/file_output.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"

namespace zelmora::cli {
namespace {

// table and format start with their default words, which the parser leaves alone when the option
// is not given. part and name are optional so that no choice differs from an empty text, and an
// empty outPath means stdout.
struct Arguments {
  std::string path;
  std::string table = "objects";
  std::string format = "csv";
  std::string outPath;
  std::optional<std::string> part;
  std::optional<std::string> name;
  bool russian = false;
};

// Tells on stderr of each part whose rows are not in the table.
class PartFailureNotes : public ExportListener {
 public:
  PartFailureNotes(std::ostream& err, ExportFormat format) : m_err(err), m_format(format) {}

  void failedPart(std::int32_t k, const CacheError& error) override {
    // The note goes to stderr, so it does not mix with a table written to stdout. The CSV wording
    // adds that the part's rows are absent from the table.
    m_err << "zelmora-cli: часть " << k
          << (m_format == ExportFormat::Csv ? " не прочитана, её строк нет в таблице: "
                                            : " не прочитана: ")
          << error.what() << '\n';
  }

 private:
  std::ostream& m_err;
  ExportFormat m_format;
};

// Relies on checkChoice having run: any table word but "parts" counts as objects here, and any
// format word but "json" as CSV. --json wins over --format, so "--json --format csv" gives JSON.
TableExport chosenExport(const Arguments& arguments, const CommandContext& context) {
  TableExport what{
      .table = arguments.table == "parts" ? ValueBlockKind::Part : ValueBlockKind::Object,
      .format = context.json || arguments.format == "json" ? ExportFormat::Json : ExportFormat::Csv,
      .style = arguments.russian ? kRussianStyle : kPointStyle};
  if (arguments.part) {
    // The number was kept as text by the parser and is read only now, with the option's name
    // passed along for the message.
    what.part = parseIndex(*arguments.part, "--part");
  }
  if (arguments.name) {
    what.name.emplace(*arguments.name);
  }
  return what;
}

void checkChoice(const char* option, const std::string& given, const char* first,
                 const char* second) {
  // The comparison is exact, so "CSV" is refused where "csv" is accepted.
  if (given != first && given != second) {
    throw ArgumentError(std::string(option) + ": ожидается " + first + " или " + second +
                        ", получено «" + given + "»");
  }
}

void run(const Arguments& arguments, const CommandContext& context) {
  // Both words and the part number are checked before the output is set up, so a wrong choice
  // fails before FileOutput is made.
  checkChoice("--table", arguments.table, "objects", "parts");
  checkChoice("--format", arguments.format, "csv", "json");
  const TableExport what = chosenExport(arguments, context);
  PartFailureNotes notes(context.err, what.format);
  // "-o -" means the same as no -o at all: the table goes to context.out.
  if (arguments.outPath.empty() || arguments.outPath == "-") {
    exportTable(arguments.path, context.files, what, context.out, notes);
    return;
  }
  const std::array<CommandInput, 1> inputs = {CommandInput{"ФАЙЛ", arguments.path}};
  // The lambda holds context by reference, which is sound because context outlives output, a local
  // of this function.
  FileOutput output(
      "-o", arguments.outPath, inputs, context.files,
      [&context](const std::string& removed) { tellLeftoverRemoved(context.err, removed); });
  exportTable(arguments.path, context.files, what, output.stream(), notes);
  // finish is reached only after exportTable has returned; when that throws, the output is left
  // without it.
  output.finish();
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  // The choices are checked by the command, so that a wrong one is told by its name.
  command.add_option("--table", arguments.table, "таблица: objects (по умолчанию) или parts")
      ->type_name("ТАБЛИЦА");
  command.add_option("--format", arguments.format, "формат: csv (по умолчанию) или json")
      ->type_name("ФОРМАТ");
  command.add_option("-o", arguments.outPath, "записать таблицу в файл ВЫВОД вместо stdout")
      ->type_name("ВЫВОД");
  command
      .add_option("--part", arguments.part,
                  "только строки части ЧАСТЬ: её объекты (или её саму с --table parts)")
      ->type_name("ЧАСТЬ");
  declareNameOption(command, arguments.name, "только строки",
                    ": объектов с таким именем (или частей с --table parts)");
  command.add_flag("--ru", arguments.russian,
                   "CSV для русской локали: «;» между ячейками и десятичная запятая");
}

}  // namespace

// run returns nothing, so the status of done work stays 0 even when PartFailureNotes has told of
// parts that were not read.
const CommandSetup kExportSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
