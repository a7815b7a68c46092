#include "cli/saved_report.h"

#include <ios>

#include "cli/reported_error.h"
#include "cli/standard_output.h"

namespace zelmora::cli {

void reportSaved(const std::string& path, const CommandContext& context,
                 const std::function<void()>& report) {
  try {
    report();
    context.out.flush();
  } catch (const std::ios_base::failure&) {
    context.err << "zelmora-cli: " << outputFailureMessage(context.out) << "; «" << path
                << "» сохранён, не выведен только отчёт\n";
    // Told once: the tool's last flush of the failed stream must not tell it again.
    context.out.exceptions(std::ios::goodbit);
    throw ReportedError();
  }
}

}  // namespace zelmora::cli
