#include "actions/selection.h"

#include "model/cache_file.h"

namespace zelmora {

SelectedPart selectPart(const std::string& path, const PartTable& table, std::int32_t k,
                        FileSystem& fileSystem) {
  ReadStep step = ReadStep::Open;
  SelectedPart selected;
  try {
    CacheFile file = CacheFile::openRead(path, fileSystem);
    step = ReadStep::Values;
    selected.values = readPartValues(file, table.entry(k).valueOffset);
    step = ReadStep::Listing;
    selected.objects = listObjects(file, table, k);
    file.close();
  } catch (const CacheError& error) {
    throw SelectionFailed(
        error, step, step == ReadStep::Listing ? std::optional(selected.values) : std::nullopt);
  }
  return selected;
}

PartValues selectedPartValues(const std::string& path, const PartTable& table, std::int32_t k,
                              FileSystem& fileSystem) {
  try {
    return selectPart(path, table, k, fileSystem).values;
  } catch (const SelectionFailed& failed) {
    if (!failed.partValues()) {
      throw;
    }
    return *failed.partValues();
  }
}

ObjectValues selectObject(const std::string& path, const ObjectEntry& object,
                          FileSystem& fileSystem) {
  ReadStep step = ReadStep::Open;
  try {
    CacheFile file = CacheFile::openRead(path, fileSystem);
    step = ReadStep::Values;
    ObjectValues values = readObjectValues(file, object.valueOffset);
    file.close();
    return values;
  } catch (const CacheError& error) {
    throw SelectionFailed(error, step);
  }
}

std::vector<ObjectValues> readObjects(const std::string& path, std::span<const ObjectEntry> objects,
                                      FileSystem& fileSystem) {
  CacheFile file = CacheFile::openRead(path, fileSystem);
  std::vector<ObjectValues> values;
  values.reserve(objects.size());
  for (const ObjectEntry& object : objects) {
    values.push_back(readObjectValues(file, object.valueOffset));
  }
  file.close();
  return values;
}

}  // namespace zelmora
