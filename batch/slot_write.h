// Whether a save can write a slot of a block: the one rule apply's rows and a table's save both
// check before a slot goes into a batch.
#pragma once

#include <cstdint>
#include <string>

#include "model/value_blocks.h"

namespace zelmora {

// Where a save writes slot of the block at valueOffset, in a file of fileLength bytes, into
// offset; false, with the problem's text for the user, for a slot no save writes (an object's
// separator), one whose offset lies past 2 GiB, or one that reaches past the end of the file.
[[nodiscard]] bool writableSlotOffset(ValueBlockKind kind, std::int32_t valueOffset, int slot,
                                      std::int64_t fileLength, std::int32_t& offset,
                                      std::string& problem);

}  // namespace zelmora
