// What a walk keeps of one part or object record: both kinds lay out their size, name length
// and name alike, with the value block right after the name.
#pragma once

#include <cstdint>
#include <string>

#include "model/format.h"

namespace zelmora {

struct RecordEntry {
  std::int32_t size = 0;         // the size field as read (zeros past the end of the file)
  std::int32_t nameLength = 0;   // never negative in a loaded table or a listing
  std::string name;              // the first min(nameLength, kNameBytesHeld) name bytes
  std::int32_t valueOffset = 0;  // record offset + 8 + nameLength

  [[nodiscard]] std::int32_t recordOffset() const noexcept {
    return valueOffset - format::kNameOffset - nameLength;
  }
  bool operator==(const RecordEntry&) const = default;
};

// An entry of the part table, and an entry of a part's object list.
using PartEntry = RecordEntry;
using ObjectEntry = RecordEntry;

}  // namespace zelmora
