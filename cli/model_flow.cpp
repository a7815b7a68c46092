/*
 * Gives the commands their reads of a cache file and the checks on part and object numbers. The
 * table from openFlow is passed back in to selectPart and dumpPart, which look up the part's entry
 * there and read at its offset. No open file is kept between calls: the later functions open path
 * anew, so the table must still match the file.
 */
#include "cli/model_flow.h"

#include <string>

#include "cli/usage_error.h"
#include "model/cache_file.h"

namespace zelmora::cli {

OpenedFile openFlow(const std::string& path) {
  PartTable table = loadPartTable(path);
  ObjectCounts counts = countObjects(path, table);
  return {std::move(table), std::move(counts)};
}

SelectedPart selectPart(const std::string& path, const PartTable& table, std::int32_t k) {
  CacheFile file = CacheFile::openRead(path);
  SelectedPart part;
  // k reaches table.entry unchecked here, so a number typed by the user has to pass checkPart
  // first.
  part.values = readPartValues(file, table.entry(k).valueOffset);
  part.objects = listObjects(file, table, k);
  file.close();
  return part;
}

DumpedPart dumpPart(const std::string& path, const PartTable& table, std::int32_t k) {
  CacheFile file = CacheFile::openRead(path);
  DumpedPart dumped;
  dumped.part.values = readPartValues(file, table.entry(k).valueOffset);
  dumped.part.objects = listObjects(file, table, k);
  dumped.objectValues.reserve(dumped.part.objects.size());
  for (const ObjectEntry& object : dumped.part.objects) {
    // Pushed in list order, so objectValues[j] belongs to part.objects[j].
    dumped.objectValues.push_back(readObjectValues(file, object.valueOffset));
  }
  file.close();
  return dumped;
}

PartValues readPart(const std::string& path, std::int32_t valueOffset) {
  CacheFile file = CacheFile::openRead(path);
  PartValues values = readPartValues(file, valueOffset);
  file.close();
  return values;
}

ObjectValues selectObject(const std::string& path, std::int32_t valueOffset) {
  CacheFile file = CacheFile::openRead(path);
  ObjectValues values = readObjectValues(file, valueOffset);
  file.close();
  return values;
}

void checkPart(const PartTable& table, std::int64_t k) {
  const std::int32_t count = table.partCount();
  // An empty table has its own message because the one below would give the range 0 to -1. With 3
  // parts, k = 3 is refused and the range told is 0 to 2.
  if (count == 0) {
    throw UsageError("в файле нет частей, часть " + std::to_string(k) + " не существует");
  }
  if (k < 0 || k >= count) {
    throw UsageError("часть " + std::to_string(k) + " не существует: номер части от 0 до " +
                     std::to_string(count - 1));
  }
}

// k only fills in the message; its own range is not checked here.
void checkObject(const ObjectList& objects, std::int64_t k, std::int64_t j) {
  const auto count = static_cast<std::int64_t>(objects.size());
  if (count == 0) {
    throw UsageError("в части " + std::to_string(k) + " нет объектов, объект " + std::to_string(j) +
                     " не существует");
  }
  if (j < 0 || j >= count) {
    throw UsageError("объект " + std::to_string(j) + " не существует: номер объекта части " +
                     std::to_string(k) + " от 0 до " + std::to_string(count - 1));
  }
}

}  // namespace zelmora::cli
