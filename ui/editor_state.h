// What the window knows about the file in use, besides what its controls show.
#pragma once

#include <string>

#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora {

struct EditorState {
  // The file last loaded; path, table and counts are replaced together and belong to one file.
  std::string path;
  PartTable partTable;
  ObjectCounts objectCounts;
  // The objects of the part selected last: entry j is row j of List2.
  ObjectList objectList;
};

}  // namespace zelmora
