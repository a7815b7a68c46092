#include "model/record_check.h"

#include "model/format.h"
#include "model/offset.h"

namespace zelmora {

bool recordUnchanged(CacheFile& file, const PartEntry& part) {
  const std::int32_t recordOffset = part.recordOffset();
  if (file.readInt32(recordOffset) != part.size) {
    return false;
  }
  if (file.readInt32(checkedAdd(recordOffset, format::kNameLengthFieldOffset)) != part.nameLength) {
    return false;
  }
  return file.readBytes(checkedAdd(recordOffset, format::kNameOffset), part.nameLength,
                        format::kNameBytesHeld) == part.name;
}

bool recordUnchanged(CacheFile& file, const PartEntry& part, const ObjectEntry& object) {
  return recordUnchanged(file, part) && recordUnchanged(file, object);
}

}  // namespace zelmora
