// The JSON pieces the commands share: values, table entries, objects, errors.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "batch/address.h"
#include "batch/json_writer.h"
#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora {

// [{"slot": i, "column", "bits", "text", "value"}, ...] for a block of kind, slot i being the
// index of the value and column its name in the export.
void writeValues(JsonWriter& json, ValueBlockKind kind, std::span<const float> values);

// The members "partCount" and "entries" of the part table, written into the object that is
// open: [{"index", "offset", "size", "nameLength", "name", "valueOffset", "objectCount", "end"},
// ...], the end entry last.
void writeEntries(JsonWriter& json, const PartTable& table, const ObjectCounts& counts);

// The members "index", "offset", "size", "nameLength", "name", "valueOffset" of object j,
// written into the object that is open.
void writeObjectFields(JsonWriter& json, const ObjectEntry& object, std::int32_t j);

// The members "part" and "object" (null for a part's own block) of an address, written into the
// object that is open.
void writeAddressFields(JsonWriter& json, const Address& address);

// {"kind": KIND, "message": TEXT}.
void writeError(JsonWriter& json, std::string_view kind, std::string_view message);

}  // namespace zelmora
