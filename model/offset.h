// File offsets are signed 32-bit; a sum that leaves that range is a damaged file, not a wrap.
#pragma once

#include <cstdint>

#include "model/cache_error.h"

namespace zelmora {

// a + b, or CacheError (offset overflow) when the sum does not fit in an int32.
[[nodiscard]] inline std::int32_t checkedAdd(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    throw CacheError::offsetOverflow(a, b);
  }
  return sum;
}

}  // namespace zelmora
