// The readable tables the commands print without --json.
#pragma once

#include <ostream>
#include <span>

#include "actions/open_file.h"

namespace zelmora::cli {

enum class BlockKind { Part, Object };

// Every table entry, the end entry last, under a line with the number of parts.
void printEntries(std::ostream& out, const OpenedFile& opened);
// Slot, caption, bits and text of each value.
void printValues(std::ostream& out, BlockKind kind, std::span<const float> values);
// Index, offset, size, name length, name and value offset of each listed object.
void printObjects(std::ostream& out, const ObjectList& objects);

}  // namespace zelmora::cli
