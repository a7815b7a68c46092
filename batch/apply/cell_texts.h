// How apply reads each spelling of a cell's new value: the row's check and the digest's both.
#pragma once

#include <optional>
#include <string_view>

#include "batch/apply/edits.h"

namespace zelmora {

// A JSON number's text, as "value" spells it; nullopt for a text out of the float range.
[[nodiscard]] std::optional<float> readNumber(std::string_view text);
// A value text read in its style; nullopt for a text that names no value.
[[nodiscard]] std::optional<float> readText(std::string_view text, TextStyle style);

}  // namespace zelmora
