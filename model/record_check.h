// A save writes at offsets kept from the open, so a file that another program has rewritten with
// other records since then would be written at the wrong places. Before its first write, a save
// checks in its own read-write opening that its records still read as they did at the open.
#pragma once

#include "model/cache_file.h"
#include "model/record_entry.h"

namespace zelmora {

// True when the record at part.recordOffset() still holds the part's size, name length and name
// (the bytes the entry holds of it). Values changed in place are no change of the record.
// Throws CacheError (io-error) when a read fails.
[[nodiscard]] bool recordUnchanged(CacheFile& file, const PartEntry& part);

// True when both the object's record and the record of the part it was listed from are
// unchanged, as above.
[[nodiscard]] bool recordUnchanged(CacheFile& file, const PartEntry& part,
                                   const ObjectEntry& object);

}  // namespace zelmora
