// Part and object records lay out their name alike: a length at +4, the name at +8, the values
// right after it.
#pragma once

#include <cstdint>

#include "model/cache_error.h"
#include "model/cache_file.h"
#include "model/format.h"
#include "model/offset.h"
#include "model/record_entry.h"

namespace zelmora {

// Reads the name length, the name and the value offset of the record at recordOffset into
// entry; the caller has read its size field.
inline void readRecordName(CacheFile& file, std::int32_t recordOffset, RecordEntry& entry) {
  const std::int32_t nameLengthOffset = checkedAdd(recordOffset, format::kNameLengthFieldOffset);
  entry.nameLength = file.readInt32(nameLengthOffset);
  if (entry.nameLength < 0) {
    throw CacheError::negativeNameLength(entry.nameLength, nameLengthOffset);
  }
  const std::int32_t nameOffset = checkedAdd(recordOffset, format::kNameOffset);
  entry.name = file.readBytes(nameOffset, entry.nameLength, format::kNameBytesHeld);
  entry.valueOffset = checkedAdd(nameOffset, entry.nameLength);
}

}  // namespace zelmora
