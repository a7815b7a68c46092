#include "cli/diff_reads.h"

#include "actions/selection.h"

namespace zelmora::cli {

OpenedFile openForDiff(const std::string& path) {
  return openFile(path);
}

PartContents readPartContents(const std::string& path, const PartTable& table, std::int32_t k) {
  SelectedPart part = selectPart(path, table, k);
  std::vector<ObjectValues> objectValues = readObjects(path, part.objects);
  return {part.values, std::move(part.objects), std::move(objectValues)};
}

PartValues readPartBlock(const std::string& path, const PartTable& table, std::int32_t k) {
  try {
    return selectPart(path, table, k).values;
  } catch (const SelectionFailed& error) {
    if (!error.partValues()) {
      throw;
    }
    return *error.partValues();
  }
}

}  // namespace zelmora::cli
