// The value blocks of parts and objects: their kinds, the slots a save writes, where a slot lies
// and reading a block whole, one slot at a time.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "model/cache_file.h"
#include "model/format.h"

namespace zelmora {

using PartValues = std::array<float, format::kPartValueCount>;
using ObjectValues = std::array<float, format::kObjectValueCount>;

// Whose value block: a part's, of 19 slots, or an object's, of 14.
enum class ValueBlockKind { Part, Object };

// format::kPartValueCount or format::kObjectValueCount.
[[nodiscard]] int slotCount(ValueBlockKind kind);
// The slots a save writes, in order: format::kPartSavedSlots or format::kObjectSavedSlots.
[[nodiscard]] std::span<const int> savedSlots(ValueBlockKind kind);
// Whether slot is one of savedSlots(kind): every slot of a part's block, an object's but 10.
[[nodiscard]] bool isSavedSlot(ValueBlockKind kind, int slot);

// The offset of slot i of a block at valueOffset; CacheError (offset overflow) past 2 GiB.
[[nodiscard]] std::int32_t slotOffset(std::int32_t valueOffset, int slot);

// A block whose first written slot starts beyond the end of the file lies where a damaged name
// length put it, and writing there would pad the file with zeros. Throws CacheError
// (record-past-end) for such a slot; the saves refuse any slot the file does not hold whole.
void checkSaveStart(std::int64_t firstSlotOffset, std::int64_t fileLength);

// Slots 0..18 at V + 4i, in order. Slots past the end of the file read 0.
[[nodiscard]] PartValues readPartValues(CacheFile& file, std::int32_t valueOffset);
// Slots 0..13 at W + 4i, in order, the separator slot 10 included.
[[nodiscard]] ObjectValues readObjectValues(CacheFile& file, std::int32_t valueOffset);

}  // namespace zelmora
