/*
 * Reads the values and listings behind a selection, each call working through an opening of its
 * own. Part reads share readPart, which fetches the objects' value blocks only on request;
 * selectedPartValues builds on selectPart and turns a late failure back into a result. A local
 * step variable moves on just before each stage, so one catch can tell which stage a CacheError
 * ended.
 */
#include "actions/selection.h"

#include "model/cache_file.h"

namespace zelmora {

namespace {

// Keeps the order of objects, so the block at index i belongs to objects[i]. The first block that
// fails to read ends the whole call.
std::vector<ObjectValues> valuesOf(CacheFile& file, std::span<const ObjectEntry> objects) {
  std::vector<ObjectValues> values;
  values.reserve(objects.size());
  for (const ObjectEntry& object : objects) {
    values.push_back(readObjectValues(file, object.valueOffset));
  }
  return values;
}

// Part k's values and listing in one opening and, when withObjectValues, its objects' values
// after them in the same opening.
PartContents readPart(const std::string& path, const PartTable& table, std::int32_t k,
                      FileSystem& fileSystem, bool withObjectValues) {
  ReadStep step = ReadStep::Open;
  PartContents contents;
  try {
    CacheFile file = CacheFile::openRead(path, fileSystem);
    step = ReadStep::Values;
    contents.values = readPartValues(file, table.entry(k).valueOffset);
    step = ReadStep::Listing;
    contents.objects = listObjects(file, table, k);
    if (withObjectValues) {
      contents.objectValues = valuesOf(file, contents.objects);
    }
    file.close();
  } catch (const CacheError& error) {
    // contents.values is filled in only once step has reached Listing; after an earlier failure it
    // still holds its initial state, so nothing is attached.
    throw SelectionFailed(
        error, step, step == ReadStep::Listing ? std::optional(contents.values) : std::nullopt);
  }
  return contents;
}

}  // namespace

SelectedPart selectPart(const std::string& path, const PartTable& table, std::int32_t k,
                        FileSystem& fileSystem) {
  PartContents contents = readPart(path, table, k, fileSystem, false);
  return {contents.values, std::move(contents.objects)};
}

PartContents readPartContents(const std::string& path, const PartTable& table, std::int32_t k,
                              FileSystem& fileSystem) {
  return readPart(path, table, k, fileSystem, true);
}

PartValues selectedPartValues(const std::string& path, const PartTable& table, std::int32_t k,
                              FileSystem& fileSystem) {
  try {
    return selectPart(path, table, k, fileSystem).values;
  } catch (const SelectionFailed& failed) {
    // Without values the failure came at Open or Values and goes on unchanged, step included. With
    // them only the later listing failed, which this caller does not need.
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
  std::vector<ObjectValues> values = valuesOf(file, objects);
  file.close();
  return values;
}

}  // namespace zelmora
