// apply: writes the values of an EDITS input into the file, all or nothing, after checking
// every row against it (batch/apply/apply_batch.h); the command shows what came of it.
#include <cerrno>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "batch/apply/apply_batch.h"
#include "batch/apply/text_encoding.h"
#include "cli/batch_report.h"
#include "cli/commands/commands.h"
#include "cli/usage_error.h"
#include "model/file_error.h"

namespace zelmora::cli {
namespace {

struct Arguments {
  std::string path;
  std::string edits;
  bool dryRun = false;
  std::string undoPath;
  std::string encoding = "utf-8";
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

TextEncoding chosenEncoding(const std::string& given) {
  const std::optional<TextEncoding> encoding = encodingNamed(given);
  if (!encoding) {
    throw ArgumentError(std::string("--encoding: ожидается ") + kEncodingNames + ", получено «" +
                        given + "»");
  }
  return *encoding;
}

void run(const Arguments& arguments, const CommandContext& context) {
  const TextEncoding encoding = chosenEncoding(arguments.encoding);
  ApplyBatch batch(arguments.path, context.files);
  std::ifstream file;
  std::istream& edits = openEdits(arguments.edits, file);
  runBatch(
      [&](ApplyOptions options, ApplyListener& listener) {
        options.encoding = encoding;
        return batch.run(edits, options, listener);
      },
      arguments.dryRun, arguments.undoPath, context);
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "ПРАВКИ", arguments.edits, "правки; «-» — читать из stdin");
  declareBatchOptions(command, arguments.dryRun, arguments.undoPath);
  // The choice is checked by the command, so that a wrong one is told by its name.
  command
      .add_option("--encoding", arguments.encoding,
                  "кодировка ПРАВОК без метки порядка байт: utf-8 (по умолчанию), utf-16 или "
                  "cp1251")
      ->type_name("КОДИРОВКА");
}

}  // namespace

const CommandSetup kApplySetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
