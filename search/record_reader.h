// The fields the coordinate search reads, served from large chunks of one CacheFile, so that a
// pass over the file costs about one sequential read of it.
#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <string>

#include "model/cache_file.h"

namespace zelmora {

class RecordReader {
 public:
  explicit RecordReader(CacheFile& file) : m_file(file) {}

  // The field at offset >= 0 under the read rule of CacheFile: zeros past the end.
  [[nodiscard]] std::int32_t readInt32(std::int32_t offset);
  // Three float32 values at offset, offset + 4 and offset + 8, bit for bit.
  [[nodiscard]] std::array<float, 3> readFloat32x3(std::int32_t offset);

 private:
  // The bytes [offset, offset + count) from a chunk, loading the chunk that starts at offset
  // when the field lies past the current one; nullptr when it lies before the current chunk
  // and is read through the CacheFile itself.
  [[nodiscard]] const char* chunkBytes(std::int32_t offset, std::int32_t count);

  CacheFile& m_file;
  std::string m_chunk;
  std::int64_t m_chunkStart = 0;
  // The file is known to end before this offset: fields at or past it are zeros.
  std::int64_t m_knownEnd = std::numeric_limits<std::int64_t>::max();
};

}  // namespace zelmora
