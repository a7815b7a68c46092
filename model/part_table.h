// The part table: one entry per part record, plus the end entry read where the file ends.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/file_system.h"
#include "model/record_entry.h"

namespace zelmora {

class PartTable {
 public:
  PartTable() = default;
  explicit PartTable(std::vector<PartEntry> entries);

  // N: the parts and the end entry; 0 only for a table that was never loaded.
  [[nodiscard]] std::int32_t entryCount() const noexcept;
  // N - 1 for a loaded table, 0 for an empty one.
  [[nodiscard]] std::int32_t partCount() const noexcept;
  // Entry e, 0 <= e < entryCount().
  [[nodiscard]] const PartEntry& entry(std::int32_t e) const;
  [[nodiscard]] std::span<const PartEntry> entries() const noexcept { return m_entries; }
  // The size of slot e + 1: the stop value of entry e's objects. Slots past the end entry are
  // empty and read 0. Throws CacheError (capacity exceeded) for the slot after 3001 entries.
  [[nodiscard]] std::int32_t stopSize(std::int32_t e) const;

 private:
  std::vector<PartEntry> m_entries;
};

// Walks the part records from offset 12 until a name read reaches the end of the file.
// Throws CacheError: cannot open, capacity exceeded (a 3002nd entry), negative name length,
// negative offset, offset overflow, io-error. The file is closed on every path.
[[nodiscard]] PartTable loadPartTable(const std::string& path,
                                      FileSystem& fileSystem = FileSystem::system());

}  // namespace zelmora
