// A slot a batch changes as the dry run lists it in JSON, for every front end that lists one.
#pragma once

#include "batch/apply/edit_resolver.h"
#include "batch/json_writer.h"

namespace zelmora {

// {"address": "P/J", "name" (as export writes it), "slot", "column" (export's column), "old",
// "new" (each as writeValue writes a value)}.
void writeChange(JsonWriter& json, const BatchChange& change);

}  // namespace zelmora
