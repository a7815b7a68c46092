// Every read the diff makes of the two files: the open flow, then one part at a time, so memory
// holds the two part tables and one aligned part pair.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/model_flow.h"

namespace zelmora::cli {

struct PartContents {
  PartValues values{};
  ObjectList objects;
  std::vector<ObjectValues> objectValues;  // one block per listed object
};

// The open flow of the window. Throws CacheError.
[[nodiscard]] OpenedFile openForDiff(const std::string& path);

// Part k's values, its listing and every listed object's values, as selecting the part and then
// each object shows them. Throws CacheError.
[[nodiscard]] PartContents readPartContents(const std::string& path, const PartTable& table,
                                            std::int32_t k);

// Only part k's 19 values. Throws CacheError.
[[nodiscard]] PartValues readPartBlock(const std::string& path, const PartTable& table,
                                       std::int32_t k);

}  // namespace zelmora::cli
