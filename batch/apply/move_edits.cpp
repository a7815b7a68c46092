/*
 * Builds the shift's cells once, then lists the parts one after another and hands sink the same
 * row for each chosen object, with only its part number and address changed.
 */
#include "batch/apply/move_edits.h"

#include <cstddef>

#include "actions/selection.h"
#include "batch/address.h"

namespace zelmora {

void readMoveEdits(const std::string& path, const OpenedFile& opened, FileSystem& files,
                   const MoveRequest& request, EditSink& sink) {
  // With part 2 both bounds are 2 and the loop runs once; a table of no parts gives 0 to -1, so no
  // row.
  const std::int32_t first = request.part.value_or(0);
  const std::int32_t last = request.part.value_or(opened.table.partCount() - 1);
  RowEdit row{.whereWord = "часть"};
  for (std::size_t axis = 0; axis < request.shift.size(); ++axis) {
    if (request.shift[axis] != 0) {
      // Slots x, y and z are the object's first three.
      row.cells.push_back({.slot = static_cast<int>(axis), .add = request.shift[axis]});
    }
  }
  for (std::int32_t k = first; k <= last; ++k) {
    row.whereNumber = k;
    ObjectList objects;
    try {
      objects = selectPart(path, opened.table, k, files).objects;
    } catch (const SelectionFailed& error) {
      // The other parts are still read, so one run tells of each unreadable part.
      sink.problem("часть", k, std::string("объекты части не читаются: ") + error.what());
      continue;
    }
    for (std::size_t j = 0; j < objects.size(); ++j) {
      if (request.name && !request.name->matchesNameBytes(objects[j].name)) {
        continue;
      }
      // j also counts the objects the name skips, so the address stays the position in the part's
      // full listing.
      row.address = addressText({.part = k, .object = static_cast<std::int32_t>(j)});
      sink.row(row, nullptr);
    }
  }
}

}  // namespace zelmora
