/*
 * Tests a slot in three steps, its kind, its offset and the file's end, and puts the first failure
 * into problem.
 */
#include "batch/slot_write.h"

#include "model/cache_error.h"
#include "model/format.h"
#include "text/slot_names.h"

namespace zelmora {

bool writableSlotOffset(ValueBlockKind kind, std::int32_t valueOffset, int slot,
                        std::int64_t fileLength, std::int32_t& offset, std::string& problem) {
  if (!isSavedSlot(kind, slot)) {
    problem = unsavedSlotMessage(kind, slot);
    return false;
  }
  try {
    offset = slotOffset(valueOffset, slot);
  } catch (const CacheError& error) {
    problem = slotText(kind, slot) + ": " + error.what();
    return false;
  }
  // Added in 64 bits, as an offset near 2147483647 would overflow 32; a value that ends exactly at
  // fileLength passes.
  if (std::int64_t{offset} + format::kValueSize > fileLength) {
    problem =
        slotText(kind, slot) + " лежит за концом файла (смещение " + std::to_string(offset) + ")";
    return false;
  }
  return true;
}

}  // namespace zelmora
