/*
 * Walks a part's object records by adding each size to its record's offset, until a size equals
 * the one PartTable::stopSize gives, the mark of the next part's record. The listing keeps names
 * too and also ends on the file's end flag; the counting pass reads sizes alone and does not test
 * that flag.
 */
#include "model/object_walk.h"

#include "model/cache_error.h"
#include "model/format.h"
#include "model/offset.h"
#include "model/record_name.h"

namespace zelmora {

ObjectList listObjects(CacheFile& file, const PartTable& table, std::int32_t k) {
  const std::int32_t objectArea =
      checkedAdd(table.entry(k).valueOffset, format::kFirstObjectOffset);
  const std::int32_t stop = table.stopSize(k);
  ObjectList objects;
  std::int32_t recordOffset = objectArea;
  while (!file.atEnd()) {
    const std::int32_t size = file.readInt32(recordOffset);
    if (size == stop) {
      break;
    }
    // Comes after the stop test, so a part of exactly 3001 objects is still listed.
    if (objects.size() == format::kObjectListCapacity) {
      throw CacheError::capacityExceeded("объектов в одной части", format::kObjectListCapacity);
    }
    ObjectEntry object;
    object.size = size;
    readRecordName(file, recordOffset, object);
    recordOffset = checkedAdd(recordOffset, size);
    objects.push_back(std::move(object));
  }
  return objects;
}

ObjectCounts countObjects(const std::string& path, const PartTable& table, FileSystem& fileSystem) {
  CacheFile file = CacheFile::openRead(path, fileSystem);
  return countObjects(file, table);
}

ObjectCounts countObjects(CacheFile& file, const PartTable& table) {
  ObjectCounts counts;
  counts.reserve(static_cast<std::size_t>(table.entryCount()));
  for (std::int32_t e = 0; e < table.entryCount(); ++e) {
    // stopSize refuses the slot after a full table, which ends the open of a 3000-part file.
    const std::int32_t stop = table.stopSize(e);
    std::int32_t recordOffset = checkedAdd(table.entry(e).valueOffset, format::kFirstObjectOffset);
    std::int16_t count = 0;
    // The limit also ends the walk when sizes lead nowhere: a size of 0 with a nonzero stop leaves
    // recordOffset in place until count is 1001.
    while (count < format::kObjectCountLimit) {
      const std::int32_t size = file.readInt32(recordOffset);
      if (size == stop) {
        break;
      }
      recordOffset = checkedAdd(recordOffset, size);
      ++count;
    }
    counts.push_back(count);
  }
  return counts;
}

}  // namespace zelmora
