// The readers of each form of EDITS, behind readEdits.
#pragma once

#include <cstdint>
#include <istream>

#include "batch/apply/edits.h"

namespace zelmora {

// Why an input of neither form is refused.
inline constexpr const char* kNoKnownForm =
    "правки не похожи ни на таблицу export (первая строка «part», затем «,», «;» или "
    "табуляция), ни на документ JSON";

// An export's CSV in any style a spreadsheet saves, its separator told by its header row, which
// is record headerRecord of the input (1 unless blank lines come before it). in is UTF-8; a table
// that is not is refused.
void readCsvEdits(std::istream& in, EditSink& sink, std::int64_t headerRecord);
// An export's JSON, a JSON list of edits, or a diff document.
void readJsonEdits(std::istream& in, EditSink& sink);

}  // namespace zelmora
