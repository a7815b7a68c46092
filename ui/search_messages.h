// The Russian texts the coordinate search shows when it cannot search, with carriage returns
// between lines.
#pragma once

#include <string>
#include <string_view>

#include "model/cache_error.h"
#include "search/coordinate_search.h"

namespace zelmora {

// The file could not be opened or read; the cursor stays where it was before the click.
[[nodiscard]] std::string searchFailed(std::string_view path, const CacheError& error);
// A bound of that axis does not fit in a single-precision value; nothing was searched.
[[nodiscard]] std::string coordinateOutOfRange(Axis axis);

}  // namespace zelmora
