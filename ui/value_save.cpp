/*
 * Writes converted box texts into one value block within a single opening of the file. The records
 * the caller holds are first compared with the file, and only if they still match are the slots
 * written one after another, up to the first text that does not convert.
 */
#include "ui/value_save.h"

#include <array>

#include "model/cache_file.h"
#include "model/layout_check.h"
#include "model/value_blocks.h"
#include "ui/value_text.h"

namespace zelmora {

namespace {

constexpr std::array<int, 19> kPartSlots{0,  1,  2,  3,  4,  5,  6,  7,  8, 9,
                                         10, 11, 12, 13, 14, 15, 16, 17, 18};
constexpr std::array<int, 13> kObjectSlots{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13};

static_assert(kPartSlots.size() == format::kPartValueCount);
static_assert(kObjectSlots.size() == format::kObjectValueCount - 1);

}  // namespace

// The span points into constant arrays that live as long as the program, so callers may keep it.
std::span<const int> savedSlots(ValueBlockKind kind) {
  if (kind == ValueBlockKind::Part) {
    return kPartSlots;
  }
  return kObjectSlots;
}

std::optional<int> saveSlotTexts(const std::string& path, const SaveRecords& records,
                                 std::span<const SlotText> texts, FileSystem& fileSystem) {
  CacheFile file = CacheFile::openReadWrite(path, fileSystem);
  const bool unchanged = records.object ? recordUnchanged(file, records.part, *records.object)
                                        : recordUnchanged(file, records.part);
  // Comes before the first write: if the records differ, valueOffset may no longer point at this
  // block, and writing there could overwrite other data.
  if (!unchanged) {
    throw LayoutChanged();
  }
  const std::int32_t valueOffset =
      records.object ? records.object->valueOffset : records.part.valueOffset;
  std::optional<int> unconverted;
  for (const SlotText& entry : texts) {
    std::optional<float> value = parseValue(entry.text);
    if (!value) {
      unconverted = entry.slot;
      // Leaves the loop rather than the function, so the slots already written are still synced.
      // If the third of three texts is bad, two values are in the file and the third slot is
      // returned.
      break;
    }
    file.writeFloat32(slotOffset(valueOffset, entry.slot), *value);
  }
  file.sync();
  file.close();
  return unconverted;
}

}  // namespace zelmora
