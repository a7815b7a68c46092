// How a command plugs into the tool: it adds its subcommand and, once the command line has
// been read, leaves the work to run in the Invocation.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <ostream>

namespace zelmora::cli {

inline constexpr const char* kHelpDescription = "показать эту справку и выйти";

struct Invocation {
  // Writes the command's result to out; throws CacheError (exit 1) or UsageError (exit 2).
  std::function<void(std::ostream& out)> run;
  bool json = false;
  // Where a command reports what it skipped while it goes on; set before run.
  std::ostream* err = nullptr;
};

// The subcommand with its description and the --json flag every command takes.
[[nodiscard]] CLI::App* addCommand(CLI::App& app, Invocation& invocation, const std::string& name,
                                   const std::string& description);

void addPartsCommand(CLI::App& app, Invocation& invocation);
void addObjectsCommand(CLI::App& app, Invocation& invocation);
void addValuesCommand(CLI::App& app, Invocation& invocation);
void addSetCommand(CLI::App& app, Invocation& invocation);
void addDumpCommand(CLI::App& app, Invocation& invocation);
void addFindCommand(CLI::App& app, Invocation& invocation);
void addExportCommand(CLI::App& app, Invocation& invocation);
void addApplyCommand(CLI::App& app, Invocation& invocation);

}  // namespace zelmora::cli
