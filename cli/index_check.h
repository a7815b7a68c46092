// The checks that a part or object number given on the command line names a row of the window.
#pragma once

#include <cstdint>

#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora::cli {

// UsageError unless 0 <= k < partCount.
void checkPart(const PartTable& table, std::int64_t k);
// UsageError unless 0 <= j < the number of listed objects of part k.
void checkObject(const ObjectList& objects, std::int64_t k, std::int64_t j);

}  // namespace zelmora::cli
