/*
 * Answers which slots a block has and which of them a save writes, turns a slot number into a file
 * offset, and reads whole blocks into arrays. Both public readers share one template that differs
 * only in the slot count, and offsets that could pass the 32-bit range go through slotOffset, so
 * they throw instead of overflowing.
 */
#include "model/value_blocks.h"

#include <algorithm>
#include <limits>

#include "model/cache_error.h"
#include "model/offset.h"

namespace zelmora {

int slotCount(ValueBlockKind kind) {
  return kind == ValueBlockKind::Part ? format::kPartValueCount : format::kObjectValueCount;
}

std::span<const int> savedSlots(ValueBlockKind kind) {
  if (kind == ValueBlockKind::Part) {
    return format::kPartSavedSlots;
  }
  return format::kObjectSavedSlots;
}

bool isSavedSlot(ValueBlockKind kind, int slot) {
  return std::ranges::find(savedSlots(kind), slot) != savedSlots(kind).end();
}

std::int32_t slotOffset(std::int32_t valueOffset, int slot) {
  return checkedAdd(valueOffset, slot * format::kValueSize);
}

void checkSaveStart(std::int64_t firstSlotOffset, std::int64_t fileLength) {
  // A slot starting exactly at the end passes: with fileLength 100, offset 100 is let through and
  // 101 throws.
  if (firstSlotOffset > fileLength) {
    throw CacheError::recordPastEnd(firstSlotOffset, fileLength);
  }
}

namespace {

template <std::size_t kCount>
std::array<float, kCount> readBlock(CacheFile& file, std::int32_t valueOffset) {
  std::array<float, kCount> values{};
  // Distance from the block's start to its last slot: 18 * 4 = 72 for a part, so offsets up to
  // 2147483575 take the plain loop.
  constexpr std::int32_t kLastSlot = (static_cast<std::int32_t>(kCount) - 1) * format::kValueSize;
  // Walks read millions of blocks: one check for the whole block where it cannot overflow, and
  // the check slot by slot, which throws at the first slot past 2 GiB, only near the limit.
  if (valueOffset <= std::numeric_limits<std::int32_t>::max() - kLastSlot) {
    for (std::size_t i = 0; i < kCount; ++i) {
      values[i] = file.readFloat32(valueOffset + static_cast<std::int32_t>(i) * format::kValueSize);
    }
    return values;
  }
  for (std::size_t i = 0; i < kCount; ++i) {
    values[i] = file.readFloat32(slotOffset(valueOffset, static_cast<int>(i)));
  }
  return values;
}

}  // namespace

PartValues readPartValues(CacheFile& file, std::int32_t valueOffset) {
  return readBlock<format::kPartValueCount>(file, valueOffset);
}

ObjectValues readObjectValues(CacheFile& file, std::int32_t valueOffset) {
  return readBlock<format::kObjectValueCount>(file, valueOffset);
}

}  // namespace zelmora
