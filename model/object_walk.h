// The two walks over a part's object records: the listing and the counting pass.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/cache_file.h"
#include "model/part_table.h"
#include "model/record_entry.h"

namespace zelmora {

using ObjectList = std::vector<ObjectEntry>;
// One count per table entry, end entry included, each 0 to 1001.
using ObjectCounts = std::vector<std::int16_t>;

// Lists the objects of part k (0 <= k <= partCount - 1) in an opening that has just read the
// part's values: the first end-flag test sees the flag the read of slot 18 left.
// Throws CacheError: capacity exceeded (a 3002nd object), negative name length, negative
// offset, offset overflow, io-error.
[[nodiscard]] ObjectList listObjects(CacheFile& file, const PartTable& table, std::int32_t k);

// Counts every entry's objects, reading only size fields and stopping at 1001.
// Throws CacheError: cannot open, capacity exceeded (a table of 3001 entries), negative
// offset, offset overflow, io-error. The file is closed on every path.
[[nodiscard]] ObjectCounts countObjects(const std::string& path, const PartTable& table,
                                        FileSystem& fileSystem = FileSystem::system());
// The same on a file already open.
[[nodiscard]] ObjectCounts countObjects(CacheFile& file, const PartTable& table);

}  // namespace zelmora
