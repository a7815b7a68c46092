/*
 * Loads the part table, then counts objects through a second opening, whose file length is
 * returned with both.
 */
#include "actions/open_file.h"

#include "model/cache_file.h"

namespace zelmora {

OpenedFile openFile(const std::string& path, FileSystem& fileSystem) {
  PartTable table = loadPartTable(path, fileSystem);
  CacheFile file = CacheFile::openRead(path, fileSystem);
  ObjectCounts counts = countObjects(file, table);
  return {std::move(table), std::move(counts), file.length()};
}

}  // namespace zelmora
