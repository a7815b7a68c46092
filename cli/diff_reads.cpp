/*
 * Reads one part for the diff, either with all its objects' values or as its value block alone.
 */
#include "cli/diff_reads.h"

#include "actions/selection.h"

namespace zelmora::cli {

PartContents readPartContents(const std::string& path, const PartTable& table, std::int32_t k,
                              FileSystem& files) {
  SelectedPart part = selectPart(path, table, k, files);
  std::vector<ObjectValues> objectValues = readObjects(path, part.objects, files);
  return {part.values, std::move(part.objects), std::move(objectValues)};
}

PartValues readPartBlock(const std::string& path, const PartTable& table, std::int32_t k,
                         FileSystem& files) {
  try {
    return selectPart(path, table, k, files).values;
  } catch (const SelectionFailed& error) {
    // A selection that failed with the part's values already read still yields them; without them
    // the error goes on unchanged.
    if (!error.partValues()) {
      throw;
    }
    return *error.partValues();
  }
}

}  // namespace zelmora::cli
