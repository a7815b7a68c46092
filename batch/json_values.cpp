/*
 * Writes table entries, objects, values and errors as JSON pieces into the caller's JsonWriter.
 * Some functions emit a complete array or object and need a place where a value may stand; the
 * others emit only members, so the caller opens the object before the call and closes it after.
 */
#include "batch/json_values.h"

#include <cstddef>

#include "model/display_name.h"
#include "text/slot_names.h"

namespace zelmora {
namespace {

void writeEntry(JsonWriter& json, const PartTable& table, const ObjectCounts& counts,
                std::int32_t e) {
  const PartEntry& entry = table.entry(e);
  json.beginObject()
      .key("index")
      .number(e)
      .key("offset")
      .number(entry.recordOffset())
      .key("size")
      .number(entry.size)
      .key("nameLength")
      .number(entry.nameLength)
      .key("name")
      .string(displayName(entry.name))
      .key("valueOffset")
      .number(entry.valueOffset)
      .key("objectCount")
      .number(counts[static_cast<std::size_t>(e)])
      .key("end")
      .boolean(e == table.entryCount() - 1)
      .endObject();
}

}  // namespace

void writeValues(JsonWriter& json, ValueBlockKind kind, std::span<const float> values) {
  json.beginArray();
  for (std::size_t i = 0; i < values.size(); ++i) {
    // Position in the span is the slot number, so values must start at slot 0 of its block or the
    // column names shift.
    const int slot = static_cast<int>(i);
    writeSlotValue(json, slot, slotName(kind, slot), values[i]);
  }
  json.endArray();
}

void writeEntries(JsonWriter& json, const PartTable& table, const ObjectCounts& counts) {
  json.key("partCount").number(table.partCount()).key("entries").beginArray();
  // Runs to entryCount(), not partCount(), so the end entry is included and counts is indexed for
  // it too.
  for (std::int32_t e = 0; e < table.entryCount(); ++e) {
    writeEntry(json, table, counts, e);
  }
  json.endArray();
}

void writeObjectFields(JsonWriter& json, const ObjectEntry& object, std::int32_t j) {
  json.key("index")
      .number(j)
      .key("offset")
      .number(object.recordOffset())
      .key("size")
      .number(object.size)
      .key("nameLength")
      .number(object.nameLength)
      .key("name")
      .string(displayName(object.name))
      .key("valueOffset")
      .number(object.valueOffset);
}

void writeError(JsonWriter& json, std::string_view kind, std::string_view message) {
  json.beginObject().key("kind").string(kind).key("message").string(message).endObject();
}

void writeAddressFields(JsonWriter& json, const Address& address) {
  json.key("part").number(address.part).key("object");
  // Tests whether an object is present, not its number: object 0 is written as 0, and only an
  // empty optional becomes null.
  if (address.object) {
    json.number(*address.object);
  } else {
    json.null();
  }
}

}  // namespace zelmora
