#include "cli/diff_reads.h"

namespace zelmora::cli {

OpenedFile openForDiff(const std::string& path) {
  return openFlow(path);
}

PartContents readPartContents(const std::string& path, const PartTable& table, std::int32_t k) {
  DumpedPart dumped = dumpPart(path, table, k);
  return {dumped.part.values, std::move(dumped.part.objects), std::move(dumped.objectValues)};
}

PartValues readPartBlock(const std::string& path, const PartTable& table, std::int32_t k) {
  return readPart(path, table.entry(k).valueOffset);
}

}  // namespace zelmora::cli
