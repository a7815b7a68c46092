// The readers of each form of EDITS, behind readEdits.
#pragma once

#include <istream>

#include "batch/apply/edits.h"

namespace zelmora {

// Why an input of neither form is refused.
inline constexpr const char* kNoKnownForm =
    "правки не похожи ни на таблицу export (первая строка «part,...» или «part;...»), ни на "
    "документ JSON";

// An export's CSV in either style, told apart by its header row.
void readCsvEdits(std::istream& in, EditSink& sink);
// An export's JSON, a JSON list of edits, or a diff document.
void readJsonEdits(std::istream& in, EditSink& sink);

}  // namespace zelmora
