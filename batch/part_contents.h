// The reads the diff makes of each part, through the window's actions after its open: one
// part at a time, so memory holds the two part tables and one aligned part pair.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actions/open_file.h"
#include "model/file_system.h"
#include "model/value_blocks.h"

namespace zelmora {

struct PartContents {
  PartValues values{};
  ObjectList objects;
  std::vector<ObjectValues> objectValues;  // one block per listed object
};

// Part k's values, its listing and every listed object's values, as selecting the part and then
// each object reads them. Throws CacheError.
[[nodiscard]] PartContents readPartContents(const std::string& path, const PartTable& table,
                                            std::int32_t k, FileSystem& files);

}  // namespace zelmora
