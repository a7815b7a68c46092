// apply: writes the values of an EDITS input into the file, all or nothing, after checking
// every row against it (batch/apply/apply_batch.h); the command shows what came of it.
#include <array>
#include <cerrno>
#include <fstream>
#include <iostream>
#include <string>

#include "batch/apply/apply_batch.h"
#include "cli/batch_report.h"
#include "cli/commands/commands.h"
#include "model/file_error.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::string edits;
  bool dryRun = false;
  std::string undoPath;
};

// The edits ПРАВКИ names: stdin for "-", else the file, opened into file.
std::istream& openEdits(const std::string& edits, std::ifstream& file) {
  if (edits == "-") {
    return std::cin;
  }
  file.open(edits, std::ios::binary);
  if (!file) {
    throw FileError::cannotOpen(edits, systemReason(errno));
  }
  return file;
}

void run(const Arguments& arguments, const CommandContext& context) {
  ApplyBatch batch(arguments.path, context.files);
  std::ifstream file;
  std::istream& edits = openEdits(arguments.edits, file);
  const std::array<CommandInput, 2> inputs = {CommandInput{"ФАЙЛ", arguments.path},
                                              CommandInput{"ПРАВКИ", arguments.edits}};
  runBatch([&](const ApplyOptions& options,
               ApplyListener& listener) { return batch.run(edits, options, listener); },
           arguments.dryRun, arguments.undoPath, inputs, context);
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "ПРАВКИ", arguments.edits, "правки; «-» — читать из stdin");
  declareBatchOptions(command, arguments.dryRun, arguments.undoPath);
}

}  // namespace

const CommandSetup kApplySetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
