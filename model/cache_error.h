// The one failure of the file model.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelmora {

enum class CacheErrorKind {
  CannotOpen,
  NegativeOffset,
  OffsetOverflow,
  IoError,
  NegativeNameLength,
  CapacityExceeded,
  RecordPastEnd,
};

// A stable lower-case name for the kind ("cannot-open", "io-error", ...), for scripts.
[[nodiscard]] std::string_view kindName(CacheErrorKind kind);

class CacheError : public std::runtime_error {
 public:
  CacheError(CacheErrorKind kind, std::string message, std::optional<std::int64_t> where = {},
             std::string reason = {});

  [[nodiscard]] CacheErrorKind kind() const noexcept { return m_kind; }
  // The offset or count the failure is about, when it has one.
  [[nodiscard]] std::optional<std::int64_t> where() const noexcept { return m_where; }
  // The system's own words for a failed open or platform call (its strerror text), empty for
  // a failure the file's records make.
  [[nodiscard]] const std::string& reason() const noexcept { return m_reason; }

  [[nodiscard]] static CacheError cannotOpen(std::string_view path, std::string_view reason);
  [[nodiscard]] static CacheError negativeOffset(std::int64_t offset);
  [[nodiscard]] static CacheError offsetOverflow(std::int64_t a, std::int64_t b);
  [[nodiscard]] static CacheError ioError(std::string_view operation, std::int64_t offset,
                                          std::string_view reason);
  [[nodiscard]] static CacheError negativeNameLength(std::int32_t length, std::int64_t offset);
  [[nodiscard]] static CacheError capacityExceeded(std::string_view what, int capacity);
  // A save whose first slot lies at offset, past the end of a file of length bytes.
  [[nodiscard]] static CacheError recordPastEnd(std::int64_t offset, std::int64_t length);

 private:
  CacheErrorKind m_kind;
  std::optional<std::int64_t> m_where;
  std::string m_reason;
};

}  // namespace zelmora
