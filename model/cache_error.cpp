#include "model/cache_error.h"

#include <string>

namespace zelmora {

std::string_view kindName(CacheErrorKind kind) {
  switch (kind) {
    case CacheErrorKind::CannotOpen:
      return "cannot-open";
    case CacheErrorKind::NegativeOffset:
      return "negative-offset";
    case CacheErrorKind::OffsetOverflow:
      return "offset-overflow";
    case CacheErrorKind::IoError:
      return "io-error";
    case CacheErrorKind::NegativeNameLength:
      return "negative-name-length";
    case CacheErrorKind::CapacityExceeded:
      return "capacity-exceeded";
  }
  return "unknown";
}

CacheError::CacheError(CacheErrorKind kind, std::string message, std::optional<std::int64_t> where)
    : std::runtime_error(std::move(message)), m_kind(kind), m_where(where) {}

CacheError CacheError::cannotOpen(std::string_view path, std::string_view reason) {
  return {CacheErrorKind::CannotOpen,
          "cannot open \"" + std::string(path) + "\": " + std::string(reason)};
}

CacheError CacheError::negativeOffset(std::int64_t offset) {
  return {CacheErrorKind::NegativeOffset,
          "negative offset " + std::to_string(offset) + ": a size field leads before the file",
          offset};
}

CacheError CacheError::offsetOverflow(std::int64_t a, std::int64_t b) {
  return {CacheErrorKind::OffsetOverflow,
          "offset overflow: " + std::to_string(a) + " + " + std::to_string(b) +
              " does not fit in a signed 32-bit offset",
          a + b};
}

CacheError CacheError::ioError(std::string_view operation, std::int64_t offset,
                               std::string_view reason) {
  return {CacheErrorKind::IoError,
          std::string(operation) + " at offset " + std::to_string(offset) +
              " failed: " + std::string(reason),
          offset};
}

CacheError CacheError::negativeNameLength(std::int32_t length, std::int64_t offset) {
  return {CacheErrorKind::NegativeNameLength,
          "negative name length " + std::to_string(length) + " at offset " + std::to_string(offset),
          offset};
}

CacheError CacheError::capacityExceeded(std::string_view what, int capacity) {
  return {CacheErrorKind::CapacityExceeded,
          "capacity exceeded: more than " + std::to_string(capacity) + " " + std::string(what),
          capacity};
}

}  // namespace zelmora
