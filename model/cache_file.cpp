#include "model/cache_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "model/cache_error.h"

namespace zelmora {
namespace {

// A jump reads a small window, so a walk that skips from record to record over a big file reads
// little more than the records; each refill that follows on from the last doubles the window, so
// a walk through every record costs few system calls.
constexpr std::int64_t kSmallestWindow = 4 * 1024;
constexpr std::int64_t kLargestWindow = 512 * 1024;

}  // namespace

CacheFile CacheFile::openRead(const std::string& path, FileSystem& fileSystem) {
  return CacheFile(fileSystem.open(path, OpenMode::Read), false);
}

CacheFile CacheFile::openReadWrite(const std::string& path, FileSystem& fileSystem) {
  return CacheFile(fileSystem.open(path, OpenMode::ReadWrite), true);
}

CacheFile::CacheFile(std::unique_ptr<PlatformFile> file, bool writable)
    : m_file(std::move(file)), m_writable(writable), m_length(m_file->length()) {}

CacheFile::CacheFile(CacheFile&&) noexcept = default;
CacheFile& CacheFile::operator=(CacheFile&&) noexcept = default;
CacheFile::~CacheFile() = default;

void CacheFile::close() noexcept {
  m_file.reset();
  m_window.reset();
  m_windowCapacity = 0;
  m_windowLength = 0;
}

void CacheFile::updateEndFlag(std::int64_t offset, std::int64_t count) noexcept {
  m_atEnd = offset + count > m_length || (count == 0 && offset >= m_length);
}

void CacheFile::loadWindow(std::int64_t offset, std::int64_t minimumLength) {
  const std::int64_t windowEnd = m_windowStart + m_windowLength;
  // A walk over records follows on even when it skips the rest of a window it has read.
  const bool followsOn =
      m_windowLength > 0 && offset >= m_windowStart && offset < windowEnd + m_windowLength;
  m_nextWindowSize = followsOn ? std::min(2 * m_nextWindowSize, kLargestWindow) : kSmallestWindow;
  const std::int64_t length =
      std::max(minimumLength, std::min(m_nextWindowSize, m_length - offset));
  if (m_windowCapacity < length) {
    m_window = std::make_unique_for_overwrite<std::byte[]>(static_cast<std::size_t>(length));
    m_windowCapacity = length;
  }
  m_windowLength = 0;
  const std::size_t got =
      m_file->readAt(offset, {m_window.get(), static_cast<std::size_t>(length)});
  // A file shortened by another program since the opening reads as zero past its new end.
  std::fill(m_window.get() + got, m_window.get() + length, std::byte{0});
  m_windowStart = offset;
  m_windowLength = length;
}

void CacheFile::fetch(std::int64_t offset, std::span<std::byte> out) {
  const std::int64_t end = offset + static_cast<std::int64_t>(out.size());
  const std::int64_t inFileEnd = std::min(end, m_length);
  std::fill(out.begin(), out.end(), std::byte{0});
  if (offset >= inFileEnd) {
    return;
  }
  const auto inFileCount = static_cast<std::size_t>(inFileEnd - offset);
  if (static_cast<std::int64_t>(inFileCount) > kLargestWindow) {
    const std::size_t got = m_file->readAt(offset, out.first(inFileCount));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::byte{0});
    return;
  }
  if (offset < m_windowStart || inFileEnd > m_windowStart + m_windowLength) {
    loadWindow(offset, static_cast<std::int64_t>(inFileCount));
  }
  std::memcpy(out.data(), m_window.get() + (offset - m_windowStart), inFileCount);
}

std::uint32_t CacheFile::readWordOutsideWindow(std::int32_t offset) {
  if (offset < 0) {
    throw CacheError::negativeOffset(offset);
  }
  std::byte bytes[4];
  fetch(offset, bytes);
  updateEndFlag(offset, 4);
  return decodeLittleEndian32(bytes);
}

std::string CacheFile::readBytes(std::int32_t offset, std::int32_t count, std::int32_t keep) {
  if (count < 0 || keep < 0) {
    throw std::invalid_argument("readBytes needs a count and keep of at least 0");
  }
  if (offset < 0) {
    throw CacheError::negativeOffset(offset);
  }
  std::string bytes(static_cast<std::size_t>(std::min(count, keep)), '\0');
  fetch(offset, std::as_writable_bytes(std::span(bytes)));
  updateEndFlag(offset, count);
  return bytes;
}

void CacheFile::writeFloat32(std::int32_t offset, float value) {
  if (offset < 0) {
    throw CacheError::negativeOffset(offset);
  }
  if (!m_writable) {
    throw std::logic_error("writeFloat32 on an opening for reading");
  }
  std::byte bytes[4];
  encodeLittleEndian32(bytes, std::bit_cast<std::uint32_t>(value));
  // The window may hold the old bytes; drop it before the file changes.
  m_windowLength = 0;
  m_file->writeAt(offset, bytes);
  m_length = std::max<std::int64_t>(m_length, std::int64_t{offset} + 4);
}

void CacheFile::sync() {
  m_file->sync();
}

}  // namespace zelmora
