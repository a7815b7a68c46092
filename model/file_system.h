// The platform's file calls behind an interface, so tests can make any of them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace zelmora {

enum class OpenMode { Read, ReadWrite };

// One open file of the platform. Every call either does what it says or throws CacheError
// (io-error); the destructor closes the file and never throws.
class PlatformFile {
 public:
  virtual ~PlatformFile() = default;

  // The file's length in bytes, as the platform reports it now.
  [[nodiscard]] virtual std::int64_t length() = 0;
  // One platform read of up to buffer.size() bytes at offset: how many came back, 0 at the end
  // of the file.
  [[nodiscard]] virtual std::size_t readSome(std::int64_t offset, std::span<std::byte> buffer) = 0;
  // One platform write of up to bytes.size() bytes at offset: how many went to the file.
  [[nodiscard]] virtual std::size_t writeSome(std::int64_t offset,
                                              std::span<const std::byte> bytes) = 0;
  // Makes every write so far durable on the disk.
  virtual void sync() = 0;

  // Reads up to buffer.size() bytes at offset and returns how many came back; fewer only
  // when the file ends first. A read that brings nothing before length() is an io-error.
  [[nodiscard]] std::size_t readAt(std::int64_t offset, std::span<std::byte> buffer);
  // Writes all of bytes at offset; a write past the end extends the file. A write that puts
  // no byte is an io-error.
  void writeAt(std::int64_t offset, std::span<const std::byte> bytes);
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Opens an existing regular file; never creates or truncates one. Throws CacheError
  // (cannot open) for a missing file, a folder, a device or a file without permission.
  [[nodiscard]] virtual std::unique_ptr<PlatformFile> open(const std::string& path,
                                                           OpenMode mode) = 0;

  // The real file system of the machine.
  [[nodiscard]] static FileSystem& system();
};

}  // namespace zelmora
