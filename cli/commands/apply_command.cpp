// apply: writes the values of an EDITS input into the file, all or nothing, after checking
// every row against it (batch/apply/apply_batch.h); the command shows what came of it.
#include <array>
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

// rounded and columns are optional so that an option left out differs from an empty text: without
// --rounded the choice is Refuse, while an empty value is an error.
struct Arguments {
  std::string path;
  std::string edits;
  bool dryRun = false;
  std::string undoPath;
  std::optional<std::string> rounded;
  std::optional<std::string> columns;
  std::string encoding = "utf-8";
};

// Refuse has no word of its own: it is what leaving the option out means. The two words are
// compared exactly, so "Keep" is refused.
RoundedCells roundedChoice(const std::optional<std::string>& given) {
  if (!given) {
    return RoundedCells::Refuse;
  }
  if (*given != "keep" && *given != "write") {
    throw ArgumentError("--rounded: ожидается keep или write, получено «" + *given + "»");
  }
  return *given == "keep" ? RoundedCells::Keep : RoundedCells::Write;
}

// The edits ПРАВКИ names: stdin for "-", else the file, opened into file.
std::istream& openEdits(const std::string& edits, std::ifstream& file) {
  // The caller owns file and must keep it alive while it reads, since the stream returned may be
  // file itself. For "-" it stays closed.
  if (edits == "-") {
    return std::cin;
  }
  // Binary mode hands the bytes over as they are; text mode on Windows would change line ends,
  // which breaks UTF-16 text.
  file.open(edits, std::ios::binary);
  if (!file) {
    // errno is read at once, before another library call can change it.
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
  // The options are checked before the batch is made and the edits are opened, so a mistyped one
  // fails without waiting on stdin.
  const RoundedCells rounded = roundedChoice(arguments.rounded);
  std::optional<ColumnChoice> columns;
  if (arguments.columns) {
    columns = ColumnChoice::parse(*arguments.columns, "--columns");
  }
  const TextEncoding encoding = chosenEncoding(arguments.encoding);
  ApplyBatch batch(arguments.path, context.files);
  std::ifstream file;
  std::istream& edits = openEdits(arguments.edits, file);
  // Each path goes with the name the help gives its argument. When the edits come from stdin, the
  // second path is "-".
  const std::array<CommandInput, 2> inputs = {CommandInput{"ФАЙЛ", arguments.path},
                                              CommandInput{"ПРАВКИ", arguments.edits}};
  runBatch(
      [&](ApplyOptions options, ApplyListener& listener) {
        // runBatch supplies the options and the listener; only the three choices that belong to
        // apply are set here, and the other fields keep what runBatch gave them.
        options.rounded = rounded;
        options.columns = columns;
        options.encoding = encoding;
        return batch.run(edits, options, listener);
      },
      arguments.dryRun, arguments.undoPath, inputs, context);
}

void declare(CLI::App& command, Arguments& arguments) {
  // The order of these two calls is the order of the words on the command line: the first fills
  // path, the second edits.
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "ПРАВКИ", arguments.edits, "правки; «-» — читать из stdin");
  declareBatchOptions(command, arguments.dryRun, arguments.undoPath);
  command
      .add_option("--rounded", arguments.rounded,
                  "ячейки, которые лишь округляют значение файла (в них меньше цифр, чем нужно "
                  "значению, как сохраняет таблица): keep — оставить значения файла, write — "
                  "записать как в правках; без параметра пакет с ними отклоняется")
      ->type_name("КАК");
  command
      .add_option("--columns", arguments.columns,
                  "применить только эти столбцы, через запятую: имена из заголовка export (x, "
                  "y, v3) или номера слотов; остальные ячейки не читаются как правки")
      ->type_name("СТОЛБЦЫ");
  // The choice is checked by the command, so that a wrong one is told by its name.
  command
      .add_option("--encoding", arguments.encoding,
                  "кодировка ПРАВОК без метки порядка байт: utf-8 (по умолчанию), utf-16 или "
                  "cp1251")
      ->type_name("КОДИРОВКА");
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern before, so the include of
// commands.h is what lets the table link to this one.
const CommandSetup kApplySetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
