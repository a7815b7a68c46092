// The JSON pieces the commands share: values, table entries, objects, errors.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <span>
#include <string>

#include "model/cache_error.h"
#include "model/object_walk.h"
#include "model/part_table.h"

namespace zelmora::cli {

// Keys stay in the order written, as the commands document them.
using Json = nlohmann::ordered_json;

// The IEEE 754 bits of a float as 8 lower-case hex digits: 1.5 is "3fc00000".
[[nodiscard]] std::string bitsText(float value);

// {"slot": i, "bits": H, "text": T} for every value, slot i being its index.
[[nodiscard]] Json valuesJson(std::span<const float> values);

// {"index", "offset", "size", "nameLength", "name", "valueOffset", "objectCount", "end"}.
[[nodiscard]] Json entryJson(const PartTable& table, const ObjectCounts& counts, std::int32_t e);

// {"index", "offset", "size", "nameLength", "name", "valueOffset"}.
[[nodiscard]] Json objectJson(const ObjectEntry& object, std::int32_t j);

// {"kind": KIND, "message": TEXT}.
[[nodiscard]] Json errorJson(const CacheError& error);

}  // namespace zelmora::cli
