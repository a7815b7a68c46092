// The readable tables the commands print without --json.
#pragma once

#include <ostream>
#include <span>

#include "actions/open_file.h"
#include "batch/name_pattern.h"
#include "model/value_blocks.h"

namespace zelmora::cli {

// Every table entry, the end entry last, under a line with the number of parts.
void printEntries(std::ostream& out, const OpenedFile& opened);
// Slot number, column name (as export names it), bits and text of each value.
void printValues(std::ostream& out, ValueBlockKind kind, std::span<const float> values);
// Index, offset, size, name length, name and value offset of each listed object, or of those
// whose name matches only, under the number of them.
void printObjects(std::ostream& out, const ObjectList& objects, const NamePattern* only = nullptr);

}  // namespace zelmora::cli
