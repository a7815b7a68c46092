/*
 * Writes box texts into one value block within a single read-write opening. The records, the slot
 * bounds and the shown bits are all checked before the first write, so a refusal there leaves the
 * file untouched. Texts are converted only during the writing, so a bad one ends the save partway.
 */
#include "actions/slot_save.h"

#include <algorithm>

#include "model/cache_error.h"
#include "model/cache_file.h"
#include "model/format.h"
#include "model/record_check.h"
#include "model/value_blocks.h"
#include "text/value_text.h"

namespace zelmora {
namespace {

bool shownValuesUnchanged(CacheFile& file, std::int32_t valueOffset,
                          std::span<const SlotText> texts) {
  // Compares raw bits, not floats: 0 and -0 count as different, and a NaN matches itself. An entry
  // without shownBits passes unread.
  return std::ranges::all_of(texts, [&](const SlotText& entry) {
    return !entry.shownBits ||
           static_cast<std::uint32_t>(file.readInt32(slotOffset(valueOffset, entry.slot))) ==
               *entry.shownBits;
  });
}

// The save's rule, as a batch's: every written slot lies wholly inside the file, which a save
// never grows. A first slot beyond the end is refused as checkSaveStart refuses it.
void checkSlotsInside(std::int32_t valueOffset, std::span<const SlotText> texts,
                      std::int64_t length) {
  if (texts.empty()) {
    return;
  }
  checkSaveStart(slotOffset(valueOffset, texts.front().slot), length);
  for (const SlotText& entry : texts) {
    const std::int64_t at = slotOffset(valueOffset, entry.slot);
    // With a length of 100, a slot at 98 starts inside the file but would end at 102, so it is
    // refused.
    if (at + format::kValueSize > length) {
      throw CacheError(CacheErrorKind::RecordPastEnd,
                       "значение по смещению " + std::to_string(at) +
                           " лежит за концом файла длиной " + std::to_string(length) +
                           "; ничего не записано",
                       at);
    }
  }
}

}  // namespace

std::optional<int> saveSlotTexts(const std::string& path, const SaveRecords& records,
                                 std::span<const SlotText> texts, FileSystem& fileSystem) {
  CacheFile file = CacheFile::openReadWrite(path, fileSystem);
  const bool unchanged = records.object ? recordUnchanged(file, records.part, *records.object)
                                        : recordUnchanged(file, records.part);
  if (!unchanged) {
    throw RecordChanged();
  }
  const std::int32_t valueOffset =
      records.object ? records.object->valueOffset : records.part.valueOffset;
  checkSlotsInside(valueOffset, texts, file.length());
  // Comes after the bounds check, so these reads stay within the file.
  if (!shownValuesUnchanged(file, valueOffset, texts)) {
    throw RecordChanged();
  }
  std::optional<int> unconverted;
  for (const SlotText& entry : texts) {
    std::optional<float> value = parseEitherDecimal(entry.text);
    if (!value) {
      // Leaves the loop rather than the function, so the slots already written still get flushed:
      // if the second of three texts is bad, the first is saved and the third is never tried.
      unconverted = entry.slot;
      break;
    }
    file.writeFloat32(slotOffset(valueOffset, entry.slot), *value);
  }
  file.sync();
  file.close();
  return unconverted;
}

}  // namespace zelmora
