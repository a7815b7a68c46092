/*
 * Builds the model's failures. Each factory pairs a kind with a finished Russian message and,
 * where there is one, the number the failure is about, then passes them to the single constructor.
 * Callers can thus branch on kind() and show what() without putting texts together. The system's
 * words are kept apart as well as inside the message, for the two factories that receive them.
 */
#include "model/cache_error.h"

#include <string>

namespace zelmora {

std::string_view kindName(CacheErrorKind kind) {
  // Without a default label the compiler can warn when a new kind has no case here. The return
  // after the switch serves a value outside the enumerators.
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
    case CacheErrorKind::RecordPastEnd:
      return "record-past-end";
  }
  return "unknown";
}

CacheError::CacheError(CacheErrorKind kind, std::string message, std::optional<std::int64_t> where,
                       std::string reason)
    : std::runtime_error(std::move(message)),
      m_kind(kind),
      m_where(where),
      m_reason(std::move(reason)) {}

CacheError CacheError::cannotOpen(std::string_view path, std::string_view reason) {
  // The missing offset is spelled out as nullopt because the reason comes after it in the
  // constructor's parameters.
  return {CacheErrorKind::CannotOpen,
          "не удаётся открыть «" + std::string(path) + "»: " + std::string(reason), std::nullopt,
          std::string(reason)};
}

CacheError CacheError::negativeOffset(std::int64_t offset) {
  return {
      CacheErrorKind::NegativeOffset,
      "отрицательное смещение " + std::to_string(offset) + ": поле размера ведёт за начало файла",
      offset};
}

CacheError CacheError::offsetOverflow(std::int64_t a, std::int64_t b) {
  // The sum is taken in 64 bits, so where() holds the true target: 2147483647 + 4 gives
  // 2147483651, which a 32-bit offset could not hold.
  return {CacheErrorKind::OffsetOverflow,
          "переполнение смещения: " + std::to_string(a) + " + " + std::to_string(b) +
              " не помещается в 32-битное смещение со знаком",
          a + b};
}

CacheError CacheError::ioError(std::string_view operation, std::int64_t offset,
                               std::string_view reason) {
  return {CacheErrorKind::IoError,
          "не удалось " + std::string(operation) + " (смещение " + std::to_string(offset) +
              "): " + std::string(reason),
          offset, std::string(reason)};
}

CacheError CacheError::negativeNameLength(std::int32_t length, std::int64_t offset) {
  return {CacheErrorKind::NegativeNameLength,
          "отрицательная длина имени " + std::to_string(length) + " по смещению " +
              std::to_string(offset),
          offset};
}

CacheError CacheError::capacityExceeded(std::string_view what, int capacity) {
  // Here where() carries the capacity, a count and not an offset.
  return {CacheErrorKind::CapacityExceeded,
          "превышена ёмкость: больше " + std::to_string(capacity) + " " + std::string(what),
          capacity};
}

CacheError CacheError::recordPastEnd(std::int64_t offset, std::int64_t length) {
  return {CacheErrorKind::RecordPastEnd,
          "запись лежит за концом файла: её значения начинаются по смещению " +
              std::to_string(offset) + ", а файл кончается на смещении " + std::to_string(length) +
              "; ничего не записано",
          offset};
}

}  // namespace zelmora
