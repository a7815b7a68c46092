// What changed between two versions of a file, record by record. Its exit status is that of diff
// and cmp, so scripts can test it: 0 no differences, 1 differences, 2 trouble.
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

#include "batch/diff/diff_json_report.h"
#include "batch/diff/file_diff.h"
#include "cli/commands/commands.h"
#include "cli/diff_text_report.h"
#include "cli/usage_error.h"

namespace zelmora::cli {
namespace {

constexpr int kExitSame = 0;
constexpr int kExitDiffers = 1;
constexpr int kExitTrouble = 2;

struct Arguments {
  std::string oldPath;
  std::string newPath;
  std::string tolerance;  // empty without --tolerance
};

// A number of 0 or more, with a decimal comma or point. Throws UsageError.
double toleranceValue(const std::string& typed) {
  std::string text = typed;
  for (char& c : text) {
    c = c == ',' ? '.' : c;
  }
  double tolerance = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), tolerance);
  if (error != std::errc() || end != text.data() + text.size() || std::isnan(tolerance) ||
      tolerance < 0) {
    throw UsageError("допуск должен быть числом не меньше 0, а не «" + typed + "»");
  }
  return tolerance;
}

// kExitDiffers when the files differ, else kExitSame.
int run(const Arguments& arguments, const CommandContext& context) {
  DiffOptions options;
  if (!arguments.tolerance.empty()) {
    options.tolerance = toleranceValue(arguments.tolerance);
  }
  DiffSummary summary;
  if (context.json) {
    DiffJsonReport report(context.out, arguments.oldPath, arguments.newPath);
    summary = diffFiles(arguments.oldPath, arguments.newPath, options, report, context.files);
  } else {
    DiffTextReport report(context.out);
    summary = diffFiles(arguments.oldPath, arguments.newPath, options, report, context.files);
  }
  return summary.differs() ? kExitDiffers : kExitSame;
}

void declare(CLI::App& command, Arguments& arguments) {
  addArgument(command, "СТАРЫЙ", arguments.oldPath, "старый файл cache.bin");
  addArgument(command, "НОВЫЙ", arguments.newPath, "новый файл cache.bin");
  command
      .add_option("--tolerance", arguments.tolerance,
                  "не показывать изменения чисел не больше T по модулю (точка или запятая)")
      ->type_name("T");
}

}  // namespace

const CommandSetup kDiffSetup = setUpCommand<Arguments, declare, run, kExitTrouble>;

}  // namespace zelmora::cli
