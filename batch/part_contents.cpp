/*
 * Selects the part, then reads the values of the objects it lists; the listing is moved out only
 * after readObjects has used it.
 */
#include "batch/part_contents.h"

#include "actions/selection.h"

namespace zelmora {

PartContents readPartContents(const std::string& path, const PartTable& table, std::int32_t k,
                              FileSystem& files) {
  SelectedPart part = selectPart(path, table, k, files);
  std::vector<ObjectValues> objectValues = readObjects(path, part.objects, files);
  return {part.values, std::move(part.objects), std::move(objectValues)};
}

}  // namespace zelmora
