/*
 * Builds the command tree, parses the words, runs the chosen command and maps the outcome to an
 * exit status. runCli owns the Invocation that ties the steps together: the commands are set up on
 * it, parsing fills it, and run reads it, so the steps must keep that order. parse returns a
 * status when nothing is left to run, and nullopt otherwise. A failed write to out is thrown past
 * the handlers of parse and run to runCli, which reports it on err.
 */
#include "cli/cli_app.h"

#include <CLI/CLI.hpp>
#include <memory>
#include <span>

#include "actions/slot_save.h"
#include "batch/input_error.h"
#include "batch/json_values.h"
#include "cli/command.h"
#include "cli/command_line.h"
#include "cli/commands/commands.h"
#include "cli/help_formatter.h"
#include "cli/reported_error.h"
#include "cli/standard_output.h"
#include "cli/terminal_width.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"
#include "model/file_error.h"

namespace zelmora::cli {
namespace {

// Unlike failedStatus, this is not a command's choice: a wrong command line ends in 2 whichever
// command was named.
constexpr int kExitUsage = 2;

void useRussianLabels(CLI::App& app) {
  app.formatter(std::make_shared<HelpFormatter>(terminalWidth()));
  // CLI11 applies these defaults to options added later and copies them into new subcommands, so
  // this must run before the help flag is set and before addCommands.
  app.option_defaults()->group("Параметры");
  app.set_help_flag("-h,--help", kHelpDescription);
  app.set_version_flag("--version", kVersionText, "показать версию и выйти");
  const auto formatter = app.get_formatter();
  formatter->label("Usage", "Запуск");
  formatter->label("OPTIONS", "ПАРАМЕТРЫ");
  formatter->label("SUBCOMMAND", "КОМАНДА");
  formatter->label("Positionals", "Аргументы");
  // The usage line brackets the optional arguments already.
  formatter->label("REQUIRED", "");
  formatter->column_width(24);
}

void addCommands(CLI::App& app, Invocation& invocation) {
  for (const Command& command : commands()) {
    command.setUp(*addCommand(app, invocation, command), invocation);
  }
}

// Where the help of the command the words name is, or the tool's when they name none.
std::string helpPointer(const CLI::App& app, std::string_view command) {
  // A known word such as "diff" gives "zelmora-cli diff --help"; a mistyped or empty one falls
  // back to "zelmora-cli --help", so the pointer never names a command that does not exist.
  const bool known = !command.empty() && isCommand(app, command);
  return "Справка: zelmora-cli " + (known ? std::string(command) + " " : std::string()) +
         "--help\n";
}

// Reads the command line into invocation; the exit status when there is nothing to run.
std::optional<int> parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out,
                         std::ostream& err) {
  const std::span<const char* const> words(argv, static_cast<std::size_t>(argc));
  try {
    const std::vector<std::string> arrangedWords = arrangeCommandLine(app, words);
    // Holds pointers into arrangedWords, which must stay alive and unchanged until app.parse
    // returns. CLI11 reads words from index 1 on, so the program name has to stay first.
    std::vector<const char*> arranged;
    for (const std::string& word : arrangedWords) {
      arranged.push_back(word.c_str());
    }
    app.parse(static_cast<int>(arranged.size()), arranged.data());
    return std::nullopt;
  } catch (const CLI::Success& asked) {
    // Help or the version, on stdout.
    static_cast<void>(app.exit(asked, out, err));
    out.flush();
    return 0;
  } catch (const CLI::ParseError& error) {
    err << "zelmora-cli: " << parseErrorMessage(error) << '\n';
  } catch (const UsageError& error) {
    err << "zelmora-cli: " << error.what() << '\n';
  } catch (const InputError& error) {
    err << "zelmora-cli: " << error.what() << '\n';
  }
  // Reached from the three error handlers above. The command is looked up in the original words,
  // since a failed parse may not have settled on one.
  err << helpPointer(app, commandWord(app, words));
  return kExitUsage;
}

// With --json the error goes to out alone and err gets nothing, so a script finds it where it
// reads the result.
void printError(const Invocation& invocation, std::ostream& out, std::ostream& err,
                std::string_view kind, std::string_view message) {
  if (!invocation.json) {
    err << "zelmora-cli: " << message << '\n';
    return;
  }
  JsonWriter json(out);
  json.beginObject().key("error");
  writeError(json, kind, message);
  json.endObject().finish();
}

int run(const CLI::App& app, const Invocation& invocation, std::ostream& out, std::ostream& err,
        FileSystem& files) {
  try {
    invocation.run(CommandContext{out, err, files, invocation.json});
    // Flushed before success is returned: a write that fails only now throws to runCli and the
    // status becomes failedStatus.
    out.flush();
    return invocation.doneStatus;
  } catch (const ArgumentError& error) {
    err << "zelmora-cli: " << error.what() << '\n' << helpPointer(app, invocation.command);
    return kExitUsage;
  } catch (const UsageError& error) {
    // A refusal may have written its report, as apply's with --json.
    out.flush();
    err << "zelmora-cli: " << error.what() << '\n';
    return kExitUsage;
  } catch (const InputError& error) {
    // An argument that reads as no index or address, or edits of no form the command takes.
    out.flush();
    err << "zelmora-cli: " << error.what() << '\n' << helpPointer(app, invocation.command);
    return kExitUsage;
  } catch (const CacheError& error) {
    printError(invocation, out, err, kindName(error.kind()), error.what());
  } catch (const FileError& error) {
    printError(invocation, out, err, kindName(error.kind()), error.what());
  } catch (const RecordChanged& error) {
    printError(invocation, out, err, "record-changed", error.what());
  } catch (const ReportedError&) {
  }
  // File, cache and changed-record errors end here, as does ReportedError, for which nothing more
  // is printed. A command may have set its own failedStatus, as the footer's 2 for diff shows.
  out.flush();
  return invocation.failedStatus;
}

}  // namespace

int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           FileSystem& files) {
  CLI::App app(
      "Просмотр и правка файлов cache.bin из командной строки: те же чтения и записи, "
      "что в окне редактора.",
      "zelmora-cli");
  useRussianLabels(app);
  // Exactly one command is required, so a line without one is a parse error and exits with 2.
  app.require_subcommand(1);
  app.footer(
      "Коды выхода: 0 успех; 1 ошибка файла, файл изменён другой программой или не удалась "
      "запись в stdout (с --json объект {\"error\": {\"kind\", \"message\"}} в stdout); 2 ошибка "
      "в командной строке, номер вне диапазона или отклонённый пакет правок apply. У diff "
      "свои коды, как у diff и cmp: 0 различий нет, 1 есть различия, 2 ошибка (файл не "
      "открывается, неверная командная строка, не удалась запись в stdout).\n"
      "Справка по команде: zelmora-cli help КОМАНДА или zelmora-cli КОМАНДА --help.");
  Invocation invocation;
  addCommands(app, invocation);

  const std::ios::iostate exceptions = out.exceptions();
  int status = invocation.failedStatus;
  try {
    // Set inside the try block because exceptions() throws at once if out is already bad.
    out.exceptions(std::ios::badbit);
    const std::optional<int> parsed = parse(app, argc, argv, out, err);
    status = parsed ? *parsed : run(app, invocation, out, err, files);
  } catch (const std::ios_base::failure&) {
    err << "zelmora-cli: " << outputFailureMessage(out) << '\n';
    // Read again here, because the command may have changed it since status was first set.
    status = invocation.failedStatus;
  }
  // The state is cleared first: restoring a mask that includes badbit on a bad stream would throw
  // out of runCli.
  out.clear();
  out.exceptions(exceptions);
  return status;
}

}  // namespace zelmora::cli
