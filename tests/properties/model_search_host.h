// A SearchHost that selects as the window does: a match's part and object are selected through
// the part and object selections of the actions, in openings of their own made while the
// search's opening is alive.
#pragma once

#include <string>

#include "model/file_system.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "search/coordinate_search.h"

namespace zelmora::test {

class ModelSearchHost : public SearchHost {
 public:
  ModelSearchHost(std::string path, const PartTable& table,
                  FileSystem& fileSystem = FileSystem::system());

  void setProgressWidth(int twips) override { lastWidth = twips; }
  // Row k exists for every part; a failed selection leaves the object list empty, as the
  // window's does, and throws its CacheError.
  [[nodiscard]] bool selectPart(std::int32_t k) override;
  [[nodiscard]] bool selectObject(std::int32_t j) override;

  int lastWidth = -1;
  std::int32_t selectedPart = -1;
  std::int32_t selectedObject = -1;

 private:
  std::string m_path;
  const PartTable& m_table;
  FileSystem& m_fileSystem;
  ObjectList m_objects;
};

}  // namespace zelmora::test
