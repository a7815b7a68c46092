/*
 * Builds the table by stepping from one part record to the next, without visiting their objects,
 * and tells the object walks where to stop. The last entry is the end entry: it is no part, yet
 * its size ends the last part's walk.
 */
#include "model/part_table.h"

#include <stdexcept>

#include "model/cache_error.h"
#include "model/cache_file.h"
#include "model/format.h"
#include "model/offset.h"
#include "model/record_name.h"

namespace zelmora {

PartTable::PartTable(std::vector<PartEntry> entries) : m_entries(std::move(entries)) {}

std::int32_t PartTable::entryCount() const noexcept {
  return static_cast<std::int32_t>(m_entries.size());
}

std::int32_t PartTable::partCount() const noexcept {
  return m_entries.empty() ? 0 : entryCount() - 1;
}

const PartEntry& PartTable::entry(std::int32_t e) const {
  if (e < 0 || e >= entryCount()) {
    throw std::out_of_range("part table entry " + std::to_string(e) + " does not exist");
  }
  return m_entries[static_cast<std::size_t>(e)];
}

// The size of entry e + 1 is the mark, or 0 after the end entry. With 3001 entries, e = 2999 gives
// entry 3000's size and e = 3000 throws.
std::int32_t PartTable::stopSize(std::int32_t e) const {
  const std::int32_t next = e + 1;
  if (next >= format::kPartTableCapacity) {
    throw CacheError::capacityExceeded("записей в таблице частей", format::kPartTableCapacity);
  }
  return next < entryCount() ? m_entries[static_cast<std::size_t>(next)].size : 0;
}

PartTable loadPartTable(const std::string& path, FileSystem& fileSystem) {
  CacheFile file = CacheFile::openRead(path, fileSystem);
  std::vector<PartEntry> entries;
  std::int32_t recordOffset = format::kHeaderSize;
  while (!file.atEnd()) {
    if (entries.size() == format::kPartTableCapacity) {
      throw CacheError::capacityExceeded("записей в таблице частей", format::kPartTableCapacity);
    }
    PartEntry entry;
    entry.size = file.readInt32(recordOffset);
    readRecordName(file, recordOffset, entry);
    // A size counts from its record's own start: 100 at offset 12 puts the next record at 112.
    recordOffset = checkedAdd(recordOffset, entry.size);
    entries.push_back(std::move(entry));
  }
  return PartTable(std::move(entries));
}

}  // namespace zelmora
