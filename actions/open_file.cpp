#include "actions/open_file.h"

namespace zelmora {

OpenedFile openFile(const std::string& path, FileSystem& fileSystem) {
  PartTable table = loadPartTable(path, fileSystem);
  ObjectCounts counts = countObjects(path, table, fileSystem);
  return {std::move(table), std::move(counts)};
}

}  // namespace zelmora
