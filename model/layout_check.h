// A save writes at offsets kept from the open, so a file that another program has rewritten with
// a different layout since then would be written at the wrong places. Before its first write, a
// save checks in its own read-write opening that its record still reads as it did at the open.
#pragma once

#include "model/cache_file.h"
#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora {

// True when the record at part.recordOffset() still holds the part's size, name length and name
// (the bytes the entry holds of it). Values changed in place are no change of layout.
// Throws CacheError (io-error) when a read fails.
[[nodiscard]] bool recordUnchanged(CacheFile& file, const PartEntry& part);

// True when both the object's record and the record of the part it was listed from are
// unchanged, as above.
[[nodiscard]] bool recordUnchanged(CacheFile& file, const PartEntry& part,
                                   const ObjectEntry& object);

}  // namespace zelmora
