// Saving the texts of value boxes into a value block of the file, slot by slot.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "model/file_system.h"

namespace zelmora {

enum class ValueBlockKind { Part, Object };

// The slots a save writes, in order: 0 to 18 of a part; 0 to 9 and 11 to 13 of an object,
// whose separator slot 10 is never written.
[[nodiscard]] std::span<const int> savedSlots(ValueBlockKind kind);

struct SlotText {
  int slot = 0;
  std::string text;  // UTF-8, already passed through normalizeDecimal
};

// Opens path for reading and writing once and, for each entry in order, converts its text with
// parseValue and writes the value at valueOffset + 4 * slot before the next text is converted.
// Stops at the first text that does not convert and returns its slot; the slots before it stay
// written. Returns no value when every slot was written. Throws CacheError (cannot open,
// io-error, offset overflow); the opening is closed on every path.
[[nodiscard]] std::optional<int> saveSlotTexts(const std::string& path, std::int32_t valueOffset,
                                               std::span<const SlotText> texts,
                                               FileSystem& fileSystem = FileSystem::system());

}  // namespace zelmora
