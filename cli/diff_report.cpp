/*
 * Forms the text address of a record, such as 3 or 3/5, and tells whether a diff found
 * differences.
 */
#include "cli/diff_report.h"

namespace zelmora::cli {

std::string RecordRef::address() const {
  std::string text = std::to_string(part);
  if (!isPart()) {
    text += '/';
    text += std::to_string(object);
  }
  return text;
}

bool DiffSummary::differs() const noexcept {
  // A failed read counts as a difference too.
  const auto any = [](const RecordCounts& counts) {
    return counts.changed + counts.added + counts.removed + counts.renamed + counts.failed > 0;
  };
  return any(parts) || any(objects);
}

}  // namespace zelmora::cli
