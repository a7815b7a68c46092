// Opening a file, as the window's "Открыть" and every command of the command line do it.
#pragma once

#include <cstdint>
#include <string>

#include "model/file_system.h"
#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora {

struct OpenedFile {
  PartTable table;
  ObjectCounts counts;      // one per entry of table, end entry included
  std::int64_t length = 0;  // the file's length when its objects were counted
};

// loadPartTable, then countObjects over the table. Throws CacheError; nothing stays open.
[[nodiscard]] OpenedFile openFile(const std::string& path,
                                  FileSystem& fileSystem = FileSystem::system());

}  // namespace zelmora
