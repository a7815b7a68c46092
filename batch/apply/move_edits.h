// The rows of a move: the same shift added to X, Y and Z of every listed object of the chosen
// parts, checked and saved as apply's batch (batch/apply/apply_batch.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "actions/open_file.h"
#include "batch/apply/edits.h"
#include "batch/name_pattern.h"
#include "model/file_system.h"

namespace zelmora {

struct MoveRequest {
  // Added to slots x, y and z in that order; an axis of 0 is left alone.
  std::array<float, 3> shift{};
  // The one part whose objects move; every part's without it. Within 0..partCount - 1.
  std::optional<std::int32_t> part;
  // Only the objects whose name matches move; every listed object without it.
  std::optional<NamePattern> name;
};

// Gives sink one row per listed object of the chosen parts whose name is chosen, in file order,
// each with a cell that adds the shift's axis for every axis that is not 0. A part whose objects
// cannot be listed is a problem told to sink, so the batch is refused. Reads each part's listing
// through files.
void readMoveEdits(const std::string& path, const OpenedFile& opened, FileSystem& files,
                   const MoveRequest& request, EditSink& sink);

}  // namespace zelmora
