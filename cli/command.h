// How a command plugs into the tool. addXCommand(app, invocation) adds the subcommand with
// addCommand, declares its arguments with addArgument (texts, kept as typed), and in the
// subcommand's callback leaves its work in invocation.run. The work reads the file through
// context.files, parses part and object numbers with batch/address.h, writes its result to
// context.out (JSON through batch/json_writer.h when context.json), and throws to fail:
// UsageError (exit 2), CacheError, FileError or RecordChanged (exit 1; runCli prints the error,
// as the {"error": ...} object with --json). A failed write to context.out throws
// std::ios_base::failure, which stops the work; runCli reports it on stderr, exit 1. A command
// with exit codes of its own, as diff has those of diff and cmp, sets them in the Invocation.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>
#include <string>

#include "model/file_system.h"

namespace zelmora::cli {

inline constexpr const char* kHelpDescription = "показать эту справку и выйти";

// What a command's work writes to and reads through.
struct CommandContext {
  std::ostream& out;  // the result; every failed write throws
  std::ostream& err;  // notes for the user beside the result
  FileSystem& files;
  bool json = false;
};

struct Invocation {
  std::function<void(const CommandContext& context)> run;
  bool json = false;
  // The exit status of work that returns; work whose result is a finding (the files differ)
  // sets it.
  int doneStatus = 0;
  // The exit status of work that fails: a CacheError, a FileError, a RecordChanged, an error in
  // the output, a failed write to out. A UsageError is always 2.
  int failedStatus = 1;
};

// The subcommand with its description and the --json flag every command takes.
[[nodiscard]] CLI::App* addCommand(CLI::App& app, Invocation& invocation, const std::string& name,
                                   const std::string& description);

// A required argument, named in the help as name (a word the user knows: ФАЙЛ, ЧАСТЬ); the
// parser keeps its text as typed. Make it optional with ->required(false).
CLI::Option* addArgument(CLI::App& command, const std::string& name, std::string& text,
                         const std::string& description);

void addPartsCommand(CLI::App& app, Invocation& invocation);
void addObjectsCommand(CLI::App& app, Invocation& invocation);
void addValuesCommand(CLI::App& app, Invocation& invocation);
void addSetCommand(CLI::App& app, Invocation& invocation);
void addDumpCommand(CLI::App& app, Invocation& invocation);
void addFindCommand(CLI::App& app, Invocation& invocation);
void addMapCommand(CLI::App& app, Invocation& invocation);
void addDiffCommand(CLI::App& app, Invocation& invocation);
void addExportCommand(CLI::App& app, Invocation& invocation);
void addApplyCommand(CLI::App& app, Invocation& invocation);

}  // namespace zelmora::cli
