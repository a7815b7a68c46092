// The window's model calls, one function per event, for commands that must see what it shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/object_walk.h"
#include "model/part_table.h"
#include "model/value_blocks.h"

namespace zelmora::cli {

struct OpenedFile {
  PartTable table;
  ObjectCounts counts;
};

// The open flow: loadPartTable, then countObjects. Throws CacheError.
[[nodiscard]] OpenedFile openFlow(const std::string& path);

struct SelectedPart {
  PartValues values{};
  ObjectList objects;
};

// The part selection: one reading opening, readPartValues, then listObjects in it. Throws
// CacheError.
[[nodiscard]] SelectedPart selectPart(const std::string& path, const PartTable& table,
                                      std::int32_t k);

struct DumpedPart {
  SelectedPart part;
  std::vector<ObjectValues> objectValues;  // one block per listed object
};

// The part selection, then every listed object's values read in the same opening. Throws
// CacheError.
[[nodiscard]] DumpedPart dumpPart(const std::string& path, const PartTable& table, std::int32_t k);

// Just the part's 19 values, in an opening of their own. Throws CacheError.
[[nodiscard]] PartValues readPart(const std::string& path, std::int32_t valueOffset);

// The object selection: one reading opening, readObjectValues. Throws CacheError.
[[nodiscard]] ObjectValues selectObject(const std::string& path, std::int32_t valueOffset);

// UsageError unless 0 <= k < partCount.
void checkPart(const PartTable& table, std::int64_t k);
// UsageError unless 0 <= j < the number of listed objects of part k.
void checkObject(const ObjectList& objects, std::int64_t k, std::int64_t j);

}  // namespace zelmora::cli
