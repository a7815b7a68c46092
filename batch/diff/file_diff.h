// The diff of two cache files, record by record: parts aligned by name, then the objects of each
// aligned part pair, then the slots of every aligned pair of blocks.
#pragma once

#include <optional>
#include <string>

#include "batch/diff/diff_report.h"
#include "model/file_system.h"

namespace zelmora {

struct DiffOptions {
  // Numeric changes of at most this size are left out; none are without it.
  std::optional<double> tolerance;
};

// Opens both files with the open flow, then reads one aligned part pair at a time and tells
// report what differs, ending with report.finish. Every read goes through files, from several
// threads at once. Throws CacheError, before any event, when either file does not open; a part
// whose reads fail is reported and the walk goes on.
DiffSummary diffFiles(const std::string& oldPath, const std::string& newPath,
                      const DiffOptions& options, DiffReport& report, FileSystem& files);

}  // namespace zelmora
