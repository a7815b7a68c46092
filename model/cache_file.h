// CacheFile: one opening of a cache.bin file with positioned reads and writes.
//
// Contract, for a file of length len (taken at the opening, grown by this opening's writes):
// - A read of n >= 0 bytes at offset o < 0 throws CacheError (negative offset).
// - Bytes before len come from the file; bytes at len or beyond read as zero. A file that
//   another program shortens while it is open reads as zero past its new end.
// - Every read sets the end flag when o + n > len, or when n == 0 and o >= len; otherwise it
//   clears it. Writes and failed reads leave the flag alone. The flag is clear at opening.
// - writeFloat32 replaces 4 bytes at o >= 0; inside the file the length stays the same, past
//   the end the file grows to o + 4.
// - A platform failure throws CacheError (io-error). The opening is closed by close() or by
//   the destructor on every path; several reading openings of one file may be alive at once.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>

#include "model/file_system.h"
#include "model/little_endian.h"

namespace zelmora {

class CacheFile {
 public:
  [[nodiscard]] static CacheFile openRead(const std::string& path,
                                          FileSystem& fileSystem = FileSystem::system());
  // Reading and writing; never creates the file and does not change its length.
  [[nodiscard]] static CacheFile openReadWrite(const std::string& path,
                                               FileSystem& fileSystem = FileSystem::system());

  CacheFile(CacheFile&&) noexcept;
  CacheFile& operator=(CacheFile&&) noexcept;
  ~CacheFile();

  [[nodiscard]] std::int32_t readInt32(std::int32_t offset) {
    return static_cast<std::int32_t>(readWord(offset));
  }
  // The bit pattern comes back unchanged: NaN payloads, infinities and denormals included.
  [[nodiscard]] float readFloat32(std::int32_t offset) {
    return std::bit_cast<float>(readWord(offset));
  }
  // Reads count bytes (count >= 0) under the read rule and returns the first
  // min(count, keep) of them; the end flag follows the whole count.
  [[nodiscard]] std::string readBytes(std::int32_t offset, std::int32_t count,
                                      std::int32_t keep = std::numeric_limits<std::int32_t>::max());
  void writeFloat32(std::int32_t offset, float value);
  // Flushes the writes of this opening to the disk.
  void sync();

  // The length under the contract above: at the opening, grown by this opening's writes.
  [[nodiscard]] std::int64_t length() const noexcept { return m_length; }
  [[nodiscard]] bool atEnd() const noexcept { return m_atEnd; }
  void close() noexcept;

 private:
  CacheFile(std::unique_ptr<PlatformFile> file, bool writable);

  // Walks read a field at a time, so the common case, a word inside the window, is inline.
  std::uint32_t readWord(std::int32_t offset) {
    const std::int64_t inWindow = std::int64_t{offset} - m_windowStart;
    if (offset >= 0 && inWindow >= 0 && inWindow + 4 <= m_windowLength) {
      // The window lies inside the file, so this read does not reach the end.
      m_atEnd = false;
      return decodeLittleEndian32(m_window.get() + inWindow);
    }
    return readWordOutsideWindow(offset);
  }
  std::uint32_t readWordOutsideWindow(std::int32_t offset);
  // Fills out with bytes [offset, offset + out.size()) of the file under the zero-fill rule.
  void fetch(std::int64_t offset, std::span<std::byte> out);
  // Reads at least minimumLength bytes, all inside the file, into the window from offset.
  void loadWindow(std::int64_t offset, std::int64_t minimumLength);
  void updateEndFlag(std::int64_t offset, std::int64_t count) noexcept;

  std::unique_ptr<PlatformFile> m_file;
  bool m_writable = false;
  std::int64_t m_length = 0;
  bool m_atEnd = false;

  // Reads are served from one window of the file, so a walk costs a system call per window
  // instead of one per field.
  std::unique_ptr<std::byte[]> m_window;
  std::int64_t m_windowCapacity = 0;
  std::int64_t m_windowStart = 0;
  std::int64_t m_windowLength = 0;
  std::int64_t m_nextWindowSize = 0;
};

}  // namespace zelmora
