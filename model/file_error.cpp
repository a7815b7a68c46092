/*
 * Builds the failures of file and folder operations and supplies the system's wording for them. A
 * factory composes the message and also keeps path, operation and reason as separate fields, so a
 * caller can word the failure anew.
 */
#include "model/file_error.h"

#include <array>
#include <cstring>

#include "model/cache_error.h"

namespace zelmora {

std::string_view kindName(FileErrorKind kind) {
  // Goes through the CacheErrorKind overload so that both error classes share one spelling of each
  // name.
  return kindName(kind == FileErrorKind::CannotOpen ? CacheErrorKind::CannotOpen
                                                    : CacheErrorKind::IoError);
}

FileError::FileError(FileErrorKind kind, std::string path, std::string operation,
                     std::string reason, const std::string& message)
    : std::runtime_error(message),
      m_kind(kind),
      m_path(std::move(path)),
      m_operation(std::move(operation)),
      m_reason(std::move(reason)) {}

FileError FileError::cannotOpen(std::string_view path, std::string_view reason) {
  return {FileErrorKind::CannotOpen, std::string(path), "открыть", std::string(reason),
          "не удаётся открыть «" + std::string(path) + "»: " + std::string(reason)};
}

FileError FileError::ioError(std::string_view path, std::string_view operation,
                             std::optional<std::int64_t> offset, std::string_view reason) {
  std::string message = "не удалось " + std::string(operation);
  if (offset) {
    message += " (смещение " + std::to_string(*offset) + ")";
  }
  message += ": " + std::string(reason);
  return {FileErrorKind::IoError, std::string(path), std::string(operation), std::string(reason),
          message};
}

std::string systemReason(int error) {
  // strerror may share one buffer between threads; the GNU strerror_r fills this one.
  std::array<char, 256> buffer{};
  // The GNU function may return a fixed text and leave buffer untouched, so the string is made
  // from the returned pointer, not from buffer.
  return ::strerror_r(error, buffer.data(), buffer.size());
}

}  // namespace zelmora
