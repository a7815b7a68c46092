/*
 * Compares what an entry kept of its record with the bytes now at the same offset, stopping at the
 * first difference. For an object, its part's record is compared first and the object's is read
 * only if that matches.
 */
#include "model/layout_check.h"

#include "model/format.h"
#include "model/offset.h"

namespace zelmora {
namespace {

bool fieldsUnchanged(CacheFile& file, std::int32_t recordOffset, std::int32_t size,
                     std::int32_t nameLength, const std::string& name) {
  if (file.readInt32(recordOffset) != size) {
    return false;
  }
  if (file.readInt32(checkedAdd(recordOffset, format::kNameLengthFieldOffset)) != nameLength) {
    return false;
  }
  // The length already matched, so both names cover the same span; beyond 1024 bytes nothing is
  // compared.
  return file.readBytes(checkedAdd(recordOffset, format::kNameOffset), nameLength,
                        format::kNameBytesHeld) == name;
}

}  // namespace

bool recordUnchanged(CacheFile& file, const PartEntry& part) {
  return fieldsUnchanged(file, part.recordOffset(), part.size, part.nameLength, part.name);
}

bool recordUnchanged(CacheFile& file, const PartEntry& part, const ObjectEntry& object) {
  return recordUnchanged(file, part) &&
         fieldsUnchanged(file, object.recordOffset(), object.size, object.nameLength, object.name);
}

}  // namespace zelmora
