/*
 * Lists one changed slot as a flat JSON object, its column name chosen by the kind of block the
 * address points to.
 */
#include "batch/change_json.h"

#include "batch/address.h"
#include "batch/export/exported_name.h"
#include "text/slot_names.h"

namespace zelmora {

void writeChange(JsonWriter& json, const BatchChange& change) {
  json.beginObject()
      .key("address")
      .string(addressText(change.address))
      .key("name")
      .string(exportedName(change.nameBytes))
      .key("slot")
      .number(change.slot)
      .key("column")
      .string(slotName(blockKind(change.address), change.slot))
      .key("old");
  // writeValue takes the writer as an argument, so the chain has to stop after the key.
  writeValue(json, change.oldValue);
  json.key("new");
  writeValue(json, change.newValue);
  json.endObject();
}

}  // namespace zelmora
