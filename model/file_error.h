// The failure of a file operation that is not the file model's: naming, creating, renaming and
// setting up files and folders, and the temporary files, edits and outputs a command streams.
// CacheError stays the failure of the model's opens, positioned reads and writes, and records.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zelmora {

enum class FileErrorKind { CannotOpen, IoError };

// The stable names CacheError's kinds of the same meaning have: "cannot-open", "io-error".
[[nodiscard]] std::string_view kindName(FileErrorKind kind);

class FileError : public std::runtime_error {
 public:
  FileError(FileErrorKind kind, std::string path, std::string operation, std::string reason,
            const std::string& message);

  [[nodiscard]] FileErrorKind kind() const noexcept { return m_kind; }
  // The file the operation was on; empty for a temporary file that has no name.
  [[nodiscard]] const std::string& path() const noexcept { return m_path; }
  // What was being done, in the words of the message ("открыть", "заменить файл новой версией").
  [[nodiscard]] const std::string& operation() const noexcept { return m_operation; }
  // The system's own words for the failure (its strerror text).
  [[nodiscard]] const std::string& reason() const noexcept { return m_reason; }

  // "не удаётся открыть «path»: reason".
  [[nodiscard]] static FileError cannotOpen(std::string_view path, std::string_view reason);
  // "не удалось <operation> (смещение <offset>): reason", without the offset when it has none;
  // an operation that should name the file in the message names it itself.
  [[nodiscard]] static FileError ioError(std::string_view path, std::string_view operation,
                                         std::optional<std::int64_t> offset,
                                         std::string_view reason);

 private:
  FileErrorKind m_kind;
  std::string m_path;
  std::string m_operation;
  std::string m_reason;
};

// The system's words for the error number (strerror's text), safe on any thread.
[[nodiscard]] std::string systemReason(int error);

}  // namespace zelmora
