// A save writes at offsets kept from the open, so a file that another program has rewritten with
// other records since then would be written at the wrong places. Before its first write, a save
// checks in its own read-write opening that its records still read as they did at the open.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "model/cache_file.h"
#include "model/format.h"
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

// What a save of many records keeps of each to check it in the same way without holding its
// name: the size, the name length and a 64-bit FNV-1a hash of the name bytes the entry holds.
struct RecordDigest {
  std::int32_t recordOffset = 0;
  std::int32_t size = 0;
  std::int32_t nameLength = 0;
  std::uint64_t nameHash = 0;

  // How many bytes from recordOffset the check reads: the size, the name length, the held name.
  [[nodiscard]] std::int32_t extent() const noexcept {
    return format::kNameOffset + std::min(nameLength, format::kNameBytesHeld);
  }
  bool operator==(const RecordDigest&) const = default;
};

[[nodiscard]] std::uint64_t nameHash(std::span<const std::byte> nameBytes);
[[nodiscard]] RecordDigest recordDigest(const RecordEntry& entry);

// True when bytes, the file's digest.extent() bytes from digest.recordOffset (zeros past its
// end, as the open read them), still hold the record's size, name length and name.
[[nodiscard]] bool recordUnchanged(const RecordDigest& digest, std::span<const std::byte> bytes);

}  // namespace zelmora
