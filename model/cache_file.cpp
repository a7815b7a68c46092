#include "model/cache_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>

#include "model/cache_error.h"

namespace zelmora {
namespace {

// Large enough that a sequential walk over a big file costs few system calls, small enough
// that opening a file for one selection stays cheap.
constexpr std::size_t kReadWindowSize = 256 * 1024;

std::uint32_t decodeLittleEndian(const std::byte* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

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
  m_windowLength = 0;
}

void CacheFile::updateEndFlag(std::int64_t offset, std::int64_t count) noexcept {
  m_atEnd = offset + count > m_length || (count == 0 && offset >= m_length);
}

void CacheFile::loadWindow(std::int64_t offset) {
  const std::int64_t length =
      std::min(static_cast<std::int64_t>(kReadWindowSize), m_length - offset);
  if (!m_window) {
    m_window = std::make_unique_for_overwrite<std::byte[]>(kReadWindowSize);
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
  if (inFileCount > kReadWindowSize) {
    const std::size_t got = m_file->readAt(offset, out.first(inFileCount));
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(got), out.end(), std::byte{0});
    return;
  }
  if (offset < m_windowStart || inFileEnd > m_windowStart + m_windowLength) {
    loadWindow(offset);
  }
  std::memcpy(out.data(), m_window.get() + (offset - m_windowStart), inFileCount);
}

std::uint32_t CacheFile::readWord(std::int32_t offset) {
  if (offset < 0) {
    throw CacheError::negativeOffset(offset);
  }
  std::byte bytes[4];
  fetch(offset, bytes);
  updateEndFlag(offset, 4);
  return decodeLittleEndian(bytes);
}

std::int32_t CacheFile::readInt32(std::int32_t offset) {
  return static_cast<std::int32_t>(readWord(offset));
}

float CacheFile::readFloat32(std::int32_t offset) {
  return std::bit_cast<float>(readWord(offset));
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
  const auto bits = std::bit_cast<std::uint32_t>(value);
  const std::byte bytes[4] = {std::byte(bits & 0xff), std::byte(bits >> 8 & 0xff),
                              std::byte(bits >> 16 & 0xff), std::byte(bits >> 24)};
  // The window may hold the old bytes; drop it before the file changes.
  m_windowLength = 0;
  m_file->writeAt(offset, bytes);
  m_length = std::max<std::int64_t>(m_length, std::int64_t{offset} + 4);
}

void CacheFile::sync() {
  m_file->sync();
}

}  // namespace zelmora
