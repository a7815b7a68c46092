#include "cli/cli_app.h"

#include <CLI/CLI.hpp>

#include "actions/slot_save.h"
#include "cli/command.h"
#include "cli/json_values.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"

namespace zelmora::cli {
namespace {

constexpr int kExitCacheError = 1;
constexpr int kExitUsage = 2;

void useRussianLabels(CLI::App& app) {
  app.option_defaults()->group("Параметры");
  app.set_help_flag("-h,--help", kHelpDescription);
  const auto formatter = app.get_formatter();
  formatter->label("Usage", "Запуск");
  formatter->label("OPTIONS", "ПАРАМЕТРЫ");
  formatter->label("SUBCOMMAND", "КОМАНДА");
  formatter->label("Positionals", "Аргументы");
  // The usage line brackets the optional arguments already; the formatter pads by bytes, so
  // a Cyrillic word here would break the alignment of the column.
  formatter->label("REQUIRED", "");
  formatter->column_width(24);
}

}  // namespace

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  CLI::App app(
      "Просмотр и правка файлов cache.bin из командной строки: те же чтения и записи, "
      "что в окне редактора.",
      "zelmora-cli");
  useRussianLabels(app);
  app.require_subcommand(1);
  app.footer(
      "Коды выхода: 0 успех; 1 ошибка файла (с --json объект {\"error\": {\"kind\", "
      "\"message\"}} в stdout); 2 ошибка в командной строке или номер вне диапазона.");
  Invocation invocation;
  addPartsCommand(app, invocation);
  addObjectsCommand(app, invocation);
  addValuesCommand(app, invocation);
  addFindCommand(app, invocation);
  addSetCommand(app, invocation);
  addDumpCommand(app, invocation);
  addExportCommand(app, invocation);
  addApplyCommand(app, invocation);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error, out, err);
    }
    if (app.get_subcommands().empty()) {
      err << "zelmora-cli: нет команды или неизвестная команда; команды: parts, objects, values, "
             "find, set, dump, export, apply\n";
    } else {
      err << "zelmora-cli: " << error.what() << '\n';
    }
    err << "Справка: zelmora-cli --help\n";
    return kExitUsage;
  }

  invocation.err = &err;
  try {
    invocation.run(out);
  } catch (const UsageError& error) {
    err << "zelmora-cli: " << error.what() << '\n';
    return kExitUsage;
  } catch (const CacheError& error) {
    if (invocation.json) {
      out << Json{{"error", errorJson(error)}}.dump() << '\n';
    } else {
      err << "zelmora-cli: " << error.what() << '\n';
    }
    return kExitCacheError;
  } catch (const RecordChanged& error) {
    if (invocation.json) {
      out << Json{{"error", {{"kind", "record-changed"}, {"message", error.what()}}}}.dump()
          << '\n';
    } else {
      err << "zelmora-cli: " << error.what() << '\n';
    }
    return kExitCacheError;
  }
  out.flush();
  return 0;
}

}  // namespace zelmora::cli
