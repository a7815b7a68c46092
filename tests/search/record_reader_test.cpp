#include "search/record_reader.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "model/cache_file.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

// Bytes that differ at every offset, so a field read from the wrong place shows.
std::string patternedBytes(std::size_t length) {
  std::string bytes(length, '\0');
  std::mt19937 random(7);
  for (char& byte : bytes) {
    byte = static_cast<char>(random());
  }
  return bytes;
}

// Whatever order the fields are asked for in, they are what a CacheFile reads there.
TEST(RecordReader, ReadsWhatTheCacheFileReadsInAnyOrder) {
  const testing::TempDir dir;
  const std::int32_t length = 3 * (1 << 20) + 333;
  const std::string path = dir.write("cache.bin", patternedBytes(length));
  CacheFile file = CacheFile::openRead(path);
  CacheFile reference = CacheFile::openRead(path);
  RecordReader reader(file);

  // Small steps forward over every chunk boundary, jumps back and far ahead, past the end.
  std::vector<std::int32_t> offsets;
  for (std::int32_t offset = 0; offset < length + 40; offset += 7) {
    offsets.push_back(offset);
  }
  std::mt19937 random(11);
  std::uniform_int_distribution<std::int32_t> anywhere(0, length + (1 << 21));
  for (int i = 0; i < 20000; ++i) {
    offsets.push_back(anywhere(random));
  }

  for (const std::int32_t offset : offsets) {
    ASSERT_EQ(reader.readInt32(offset), reference.readInt32(offset)) << "at " << offset;
    const std::array<float, 3> values = reader.readFloat32x3(offset);
    for (std::int32_t i = 0; i < 3; ++i) {
      const std::int32_t at = offset + 4 * i;
      ASSERT_EQ(std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(i)]),
                std::bit_cast<std::uint32_t>(reference.readFloat32(at)))
          << "at " << at;
    }
  }
}

}  // namespace
}  // namespace zelmora
