/*
 * Adds up all six counts for parts and for objects, so one failed part makes differs true.
 */
#include "batch/diff/diff_report.h"

namespace zelmora {

bool DiffSummary::differs() const noexcept {
  const auto any = [](const RecordCounts& counts) {
    return counts.changed + counts.added + counts.removed + counts.renamed + counts.moved +
               counts.failed >
           0;
  };
  return any(parts) || any(objects);
}

}  // namespace zelmora
