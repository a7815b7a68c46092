// move: adds one shift to X, Y and Z of every object of the file or of one part, as one batch
// of apply's (batch/apply/move_edits.h): every row checked, all or nothing, a dry run, an undo
// list.
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "batch/address.h"
#include "batch/apply/apply_batch.h"
#include "batch/apply/move_edits.h"
#include "cli/batch_report.h"
#include "cli/command.h"
#include "cli/commands/commands.h"
#include "cli/index_check.h"
#include "cli/usage_error.h"
#include "text/value_text.h"

namespace zelmora::cli {
namespace {

// The options as typed. shift, part and name are parsed in run, while dryRun and undoPath go to
// runBatch as they are.
struct Arguments {
  std::string path;
  std::string shift;
  std::optional<std::string> part;
  std::optional<std::string> name;
  bool dryRun = false;
  std::string undoPath;
};

// Reads exactly three finite numbers: 10,0,-2.5 gives 10, 0 and -2.5. With any other count of
// fields the loop does not run at all.
std::array<float, 3> shiftOf(const std::string& text) {
  std::vector<std::string> fields = commaFields(text);
  std::array<float, 3> shift{};
  for (std::size_t axis = 0; fields.size() == shift.size() && axis < shift.size(); ++axis) {
    const std::optional<float> value = parseEitherDecimal(fields[axis]);
    if (!value || !std::isfinite(*value)) {
      // Emptying the fields lets the one count test after the loop refuse a bad number as well as
      // a wrong count. The message quotes text, which is untouched.
      fields.clear();
      break;
    }
    shift[axis] = *value;
  }
  if (fields.size() != shift.size()) {
    throw ArgumentError(
        "СДВИГ: ожидается DX,DY,DZ — три числа через запятую, с десятичной точкой, "
        "например 10,0,-2.5; получено «" +
        text + "»");
  }
  return shift;
}

// Shift, part and name are read before ApplyBatch opens the file, so a mistyped one is told
// without touching it. The part's index can be checked only against the opened table.
void run(const Arguments& arguments, const CommandContext& context) {
  MoveRequest request{.shift = shiftOf(arguments.shift)};
  if (arguments.part) {
    request.part = parseIndex(*arguments.part, "--part");
  }
  if (arguments.name) {
    request.name.emplace(*arguments.name);
  }
  ApplyBatch batch(arguments.path, context.files);
  if (request.part) {
    checkPart(batch.opened().table, *request.part);
  }
  // Nothing is read here: the rows are produced when the batch calls this with a sink. It captures
  // by reference, so request and batch must outlive the runBatch call below.
  const EditSource rows = [&](EditSink& sink) {
    readMoveEdits(arguments.path, batch.opened(), context.files, request, sink);
  };
  const std::array<CommandInput, 1> inputs = {CommandInput{"ФАЙЛ", arguments.path}};
  runBatch([&](const ApplyOptions& options,
               ApplyListener& listener) { return batch.run(rows, options, listener); },
           arguments.dryRun, arguments.undoPath, inputs, context);
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "ФАЙЛ", arguments.path, "файл cache.bin");
  addArgument(command, "СДВИГ", arguments.shift,
              "DX,DY,DZ: что прибавить к x, y и z, с десятичной точкой, например 10,0,-2.5");
  command.add_option("--part", arguments.part, "сдвинуть только объекты части ЧАСТЬ")
      ->type_name("ЧАСТЬ");
  declareNameOption(command, arguments.name, "сдвинуть только объекты");
  declareBatchOptions(command, arguments.dryRun, arguments.undoPath);
}

}  // namespace

const CommandSetup kMoveSetup = setUpCommand<Arguments, declare, run>;

}  // namespace zelmora::cli
