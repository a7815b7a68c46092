// What the window knows about the file in use, besides what its controls show.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "model/format.h"
#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora {

// The bits of each slot of a value block as the file held them when the boxes were filled.
template <std::size_t N>
using ShownBits = std::optional<std::array<std::uint32_t, N>>;

struct EditorState {
  // The file last loaded; path, table and counts are replaced together and belong to one file.
  std::string path;
  PartTable partTable;
  ObjectCounts objectCounts;
  // The objects of the part selected last: entry j is row j of List2.
  ObjectList objectList;
  // What PRAVO and LEVO were filled with from the file, kept up to date by the saves; a save is
  // refused when the file holds anything else. None while the boxes hold no values read.
  ShownBits<format::kPartValueCount> partShown;
  ShownBits<format::kObjectValueCount> objectShown;
};

}  // namespace zelmora
