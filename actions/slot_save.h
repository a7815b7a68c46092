// Saving the texts of value boxes into a value block of the file, slot by slot.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>

#include "model/file_system.h"
#include "model/record_entry.h"
#include "model/value_blocks.h"

namespace zelmora {

struct SlotText {
  int slot = 0;
  std::string text;  // UTF-8, "," or "." as the decimal separator
  // The slot's bits as the file held them when its box was filled, whatever the box holds now;
  // the save writes nothing unless the file still holds them. No value for a save that reads
  // nothing first, as the command line's set, which writes over whatever is there.
  std::optional<std::uint32_t> shownBits;
};

// The records a save belongs to, as the open and the listing read them: the part, and for an
// object's save also the object. The saved block is the object's if there is one.
struct SaveRecords {
  PartEntry part;
  std::optional<ObjectEntry> object;
};

// Another program has changed the save's records since the file was opened, or a value since
// its box was filled; nothing was written. The message is the one the user reads.
class RecordChanged : public std::runtime_error {
 public:
  RecordChanged() : std::runtime_error("Файл изменён другой программой. Откройте его заново.") {}
};

// Opens path for reading and writing once and first checks that the records still read as they
// did at the open, and every slot with shownBits still holds them (RecordChanged if not), and
// that every entry's slot lies wholly inside the file (CacheError record-past-end if not: a save
// never grows the file, as a batch's never does). Then, for each entry in order, converts its text
// with parseEitherDecimal and writes the value at the block's offset + 4 * slot before the next
// text is converted. Stops at the first text that does not convert and returns its slot; the slots
// before it stay written. Returns no value when every slot was written. What was written is
// flushed to the disk before the close. Throws CacheError (cannot open, io-error, offset
// overflow; a failed flush is an io-error); the opening is closed on every path.
[[nodiscard]] std::optional<int> saveSlotTexts(const std::string& path, const SaveRecords& records,
                                               std::span<const SlotText> texts,
                                               FileSystem& fileSystem = FileSystem::system());

}  // namespace zelmora
