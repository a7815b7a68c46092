/*
 * Decodes little-endian integers and floats at given file offsets. Both readers first ask
 * chunkBytes for a pointer, which leads into the loaded chunk or into a block of zeros, or is
 * null. On null they read the field straight from the file and leave the chunk as it is. A pointer
 * into the chunk lasts only until the next load replaces the string, so each reader decodes at
 * once.
 */
#include "search/record_reader.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zelmora {
namespace {

constexpr std::int32_t kChunkSize = 1 << 20;

std::uint32_t decodeLittleEndian(const char* bytes) {
  // Without the step through unsigned char, a byte of 0x80 or more would sign-extend where char is
  // signed and fill the higher bytes with ones.
  const auto byte = [bytes](int i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]));
  };
  return byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
}

// Twelve bytes cover the widest field requested, the three floats.
constexpr std::array<char, 12> kZeros{};

}  // namespace

const char* RecordReader::chunkBytes(std::int32_t offset, std::int32_t count) {
  const std::int64_t chunkEnd = m_chunkStart + static_cast<std::int64_t>(m_chunk.size());
  // The sum is 64-bit so that an offset near the int32 maximum cannot overflow. A field across the
  // chunk's end fails this test and starts a new chunk at its own offset.
  if (offset >= m_chunkStart && std::int64_t{offset} + count <= chunkEnd) {
    return m_chunk.data() + (offset - m_chunkStart);
  }
  if (offset >= m_knownEnd) {
    return kZeros.data();
  }
  // Only a walk forward loads a chunk, which then starts nearly a chunk further on: a pass
  // loads each part of the file at most once, however damaged sizes send it back and forth.
  if (!m_chunk.empty() && offset < m_chunkStart) {
    return nullptr;
  }
  m_chunk = m_file.readBytes(offset, kChunkSize);
  m_chunkStart = offset;
  if (m_file.atEnd()) {
    m_knownEnd = std::min(m_knownEnd, std::int64_t{offset} + kChunkSize);
  }
  return m_chunk.data();
}

std::int32_t RecordReader::readInt32(std::int32_t offset) {
  if (const char* bytes = chunkBytes(offset, 4)) {
    return static_cast<std::int32_t>(decodeLittleEndian(bytes));
  }
  return m_file.readInt32(offset);
}

std::array<float, 3> RecordReader::readFloat32x3(std::int32_t offset) {
  if (const char* bytes = chunkBytes(offset, 12)) {
    return {std::bit_cast<float>(decodeLittleEndian(bytes)),
            std::bit_cast<float>(decodeLittleEndian(bytes + 4)),
            std::bit_cast<float>(decodeLittleEndian(bytes + 8))};
  }
  const std::string bytes = m_file.readBytes(offset, 12);
  return {std::bit_cast<float>(decodeLittleEndian(bytes.data())),
          std::bit_cast<float>(decodeLittleEndian(bytes.data() + 4)),
          std::bit_cast<float>(decodeLittleEndian(bytes.data() + 8))};
}

}  // namespace zelmora
