#include "actions/slot_save.h"

#include "model/cache_file.h"
#include "model/record_check.h"
#include "model/value_blocks.h"
#include "text/value_text.h"

namespace zelmora {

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
  if (!texts.empty()) {
    checkSaveStart(slotOffset(valueOffset, texts.front().slot), file.length());
  }
  std::optional<int> unconverted;
  for (const SlotText& entry : texts) {
    std::optional<float> value = parseEitherDecimal(entry.text);
    if (!value) {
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
