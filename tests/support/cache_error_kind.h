// Runs an operation and tells which CacheError it raised, if any.
#pragma once

#include <optional>
#include <ostream>

#include "model/cache_error.h"

namespace zelmora {

// Lets test failures name the kind instead of printing a number.
inline std::ostream& operator<<(std::ostream& out, CacheErrorKind kind) {
  return out << kindName(kind);
}

namespace test {

template <typename Operation>
[[nodiscard]] std::optional<CacheErrorKind> cacheErrorKind(Operation&& operation) {
  try {
    operation();
  } catch (const CacheError& error) {
    return error.kind();
  }
  return std::nullopt;
}

}  // namespace test
}  // namespace zelmora
