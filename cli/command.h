// How a command plugs into the tool. Its row in the table (cli/commands/commands.cpp) gives its
// name, description and examples; its file holds its Arguments, a declare(command, arguments) that
// adds them to the subcommand with addArgument (texts, kept as typed) and CLI11's options, and a
// run(arguments, context), and binds them with setUpCommand. The work reads the file through
// context.files, parses part and object numbers with batch/address.h, writes its result to
// context.out (JSON through batch/json_writer.h when context.json), and throws to fail:
// UsageError (exit 2), CacheError, FileError or RecordChanged (exit 1; runCli prints the error,
// as the {"error": ...} object with --json). A failed write to context.out throws
// std::ios_base::failure, which stops the work; runCli reports it on stderr, exit 1.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

#include "model/file_system.h"

namespace zelmora::cli {

inline constexpr const char* kHelpDescription = "показать эту справку и выйти";

// The exit status of work that fails, unless its command chooses another.
inline constexpr int kExitFailed = 1;

// What a command's work writes to and reads through.
struct CommandContext {
  std::ostream& out;  // the result; every failed write throws
  std::ostream& err;  // notes for the user beside the result
  FileSystem& files;
  bool json = false;
};

struct Invocation {
  std::function<void(const CommandContext& context)> run;
  // The command the parser chose, which an error's pointer to the help names.
  std::string command;
  bool json = false;
  // The exit status of work that returns; work whose result is a finding (the files differ)
  // sets it.
  int doneStatus = 0;
  // The exit status of work that fails: a CacheError, a FileError, a RecordChanged, an error in
  // the output, a failed write to out. A UsageError or an InputError is always 2.
  int failedStatus = kExitFailed;
};

// Adds a command's arguments to its subcommand and, once the parser has chosen it, leaves its
// work in the invocation.
using CommandSetup = void (*)(CLI::App& command, Invocation& invocation);

// A row of the tool's table of commands.
struct Command {
  const char* name;
  const char* description;
  // One or two command lines, one a line, each run as it stands in a folder with cache.bin.
  const char* examples;
  CommandSetup setUp;
};

// The setup every command shares: the arguments live as long as the parser, declare adds them
// to the subcommand, and the subcommand's callback leaves run on them as the invocation's work.
// A run that returns an int gives the exit status of its done work; a command with exit codes
// of its own, as diff has those of diff and cmp, also gives that of its failed work.
template <typename Arguments, void (*declare)(CLI::App&, Arguments&), auto run,
          int failedStatus = kExitFailed>
void setUpCommand(CLI::App& command, Invocation& invocation) {
  auto arguments = std::make_shared<Arguments>();
  declare(command, *arguments);
  command.callback([arguments, &invocation, name = command.get_name()] {
    invocation.command = name;
    invocation.failedStatus = failedStatus;
    invocation.run = [arguments, &invocation](const CommandContext& context) {
      if constexpr (std::is_void_v<decltype(run(*arguments, context))>) {
        run(*arguments, context);
      } else {
        invocation.doneStatus = run(*arguments, context);
      }
    };
  });
}

// The subcommand of a row of the table: its description, its examples under its help, and the
// --json flag every command takes.
[[nodiscard]] CLI::App* addCommand(CLI::App& app, Invocation& invocation, const Command& row);

// A required argument, named in the help as name (a word the user knows: ФАЙЛ, ЧАСТЬ); the
// parser keeps its text as typed. Make it optional with ->required(false).
CLI::Option* addArgument(CLI::App& command, const std::string& name, std::string& text,
                         const std::string& description);

// --name ОБРАЗЕЦ, the glob of batch/name_pattern.h: "<picks>, чьё имя подходит под ОБРАЗЕЦ (...)"
// and then rest ("; ..." or ": ..."), when the help needs more.
void declareNameOption(CLI::App& command, std::optional<std::string>& pattern,
                       const std::string& picks, const std::string& rest = "");

// The arguments of a command that takes the file alone, as parts and dump do.
struct FileArguments {
  std::string path;
};
void declareFileArgument(CLI::App& command, FileArguments& arguments);

// The texts between the commas of an option's value ("10,0,-2.5"), empty ones too.
[[nodiscard]] std::vector<std::string> commaFields(const std::string& text);

}  // namespace zelmora::cli
