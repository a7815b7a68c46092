// The readers of each form of EDITS, behind readEdits.
#pragma once

#include <istream>

#include "batch/apply/edits.h"

namespace zelmora {

// An export's CSV in either style, told apart by its header row.
void readCsvEdits(std::istream& in, EditSink& sink);
// An export's JSON, a JSON list of edits, or a diff document.
void readJsonEdits(std::istream& in, EditSink& sink);

}  // namespace zelmora
