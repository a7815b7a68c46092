/*
 * Tells whether a record in the file still reads as it did when its entry was made. One way reads
 * the fields through a CacheFile and compares them with the entry; the other compares bytes the
 * caller has already read with a digest that holds a hash in place of the name.
 */
#include "model/record_check.h"

#include "model/format.h"
#include "model/little_endian.h"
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
  // Reads with the same kNameBytesHeld cap as readRecordName, so a longer name is compared by its
  // held bytes alone.
  return file.readBytes(checkedAdd(recordOffset, format::kNameOffset), part.nameLength,
                        format::kNameBytesHeld) == part.name;
}

bool recordUnchanged(CacheFile& file, const PartEntry& part, const ObjectEntry& object) {
  return recordUnchanged(file, part) && recordUnchanged(file, object);
}

namespace {

std::int32_t int32At(std::span<const std::byte> bytes, std::size_t at) {
  return static_cast<std::int32_t>(decodeLittleEndian32(bytes.subspan(at, 4).data()));
}

}  // namespace

std::uint64_t nameHash(std::span<const std::byte> nameBytes) {
  std::uint64_t hash = 0xcbf29ce484222325u;
  for (const std::byte byte : nameBytes) {
    hash = (hash ^ static_cast<std::uint64_t>(byte)) * 0x100000001b3u;
  }
  return hash;
}

RecordDigest recordDigest(const RecordEntry& entry) {
  return {.recordOffset = entry.recordOffset(),
          .size = entry.size,
          .nameLength = entry.nameLength,
          .nameHash = nameHash(std::as_bytes(std::span(entry.name)))};
}

bool recordUnchanged(const RecordDigest& digest, std::span<const std::byte> bytes) {
  // The length test comes first because the reads below rely on it: a 5-byte name needs 8 + 5 = 13
  // bytes, and its hash covers bytes 8 to 12.
  const auto extent = static_cast<std::size_t>(digest.extent());
  if (bytes.size() != extent) {
    return false;
  }
  return int32At(bytes, format::kSizeFieldOffset) == digest.size &&
         int32At(bytes, format::kNameLengthFieldOffset) == digest.nameLength &&
         nameHash(bytes.subspan(format::kNameOffset)) == digest.nameHash;
}

}  // namespace zelmora
