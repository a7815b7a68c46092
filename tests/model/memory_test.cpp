// Peak heap use of the walks on files whose length fields claim far more than they hold.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "model/format.h"
#include "model/object_walk.h"
#include "model/value_blocks.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/temp_file.h"

namespace {

std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

void* allocate(std::size_t size) {
  void* block = std::malloc(size + sizeof(std::max_align_t));
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  *static_cast<std::size_t*>(block) = size;
  const std::size_t live = g_live += size;
  std::size_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + sizeof(std::max_align_t);
}

void release(void* pointer) noexcept {
  if (pointer == nullptr) {
    return;
  }
  void* block = static_cast<char*>(pointer) - sizeof(std::max_align_t);
  g_live -= *static_cast<std::size_t*>(block);
  std::free(block);
}

// The growth of the peak over what was live when the measurement began.
class PeakHeap {
 public:
  PeakHeap() : m_start(g_live.load()) { g_peak = m_start; }
  [[nodiscard]] std::size_t growth() const { return g_peak.load() - m_start; }

 private:
  std::size_t m_start;
};

}  // namespace

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void operator delete(void* pointer) noexcept {
  release(pointer);
}
void operator delete[](void* pointer) noexcept {
  release(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
  release(pointer);
}
void operator delete[](void* pointer, std::size_t) noexcept {
  release(pointer);
}

namespace zelmora {
namespace {

constexpr std::size_t kFewMebibytes = 8u << 20;
constexpr std::int32_t kFileLength = 50 << 20;

TEST(Memory, AHugeNameLengthCostsNoMoreThanTheHeldPrefix) {
  test::CacheBuilder builder;
  builder.part({.name = "x", .nameLength = 0x7ffff000});
  test::TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  const PeakHeap heap;
  const PartTable table = loadPartTable(path);
  const ObjectCounts counts = countObjects(path, table);
  EXPECT_LT(heap.growth(), kFewMebibytes);
  EXPECT_EQ(table.entry(0).nameLength, 0x7ffff000);
}

TEST(Memory, ThousandsOfNamesSpanningAFiftyMebibyteFileStayFewMebibytes) {
  // One part whose 3001 objects are 16 bytes apart, each claiming a name that runs exactly to
  // the end of the file, so no name read sets the end flag and the listing fills up.
  constexpr int kObjects = format::kObjectListCapacity;
  test::PartSpec part{.name = "p", .size = kFileLength - format::kHeaderSize};
  const std::int32_t firstObject =
      format::kHeaderSize + format::kNameOffset + 1 + format::kFirstObjectOffset;
  std::string objects;
  for (int j = 0; j < kObjects; ++j) {
    const std::int32_t record = firstObject + 16 * j;
    objects += test::int32Bytes(16);
    objects += test::int32Bytes(kFileLength - (record + format::kNameOffset));
    objects += std::string(8, 'n');
  }
  // The part's stop value, 0 (the end entry's size), ends the listing after the last one.
  objects += test::int32Bytes(0);
  test::CacheBuilder builder;
  builder.part(part).trailing(objects);
  std::string bytes = builder.bytes();
  ASSERT_EQ(bytes.size(), static_cast<std::size_t>(firstObject) + objects.size());
  bytes.resize(static_cast<std::size_t>(kFileLength), 'n');
  test::TempDir dir;
  const std::string path = dir.write("cache.bin", bytes);
  bytes = {};
  bytes.shrink_to_fit();

  const PartTable table = loadPartTable(path);
  const PeakHeap heap;
  CacheFile file = CacheFile::openRead(path);
  (void)readPartValues(file, table.entry(0).valueOffset);
  const ObjectList listed = listObjects(file, table, 0);
  EXPECT_LT(heap.growth(), kFewMebibytes);
  ASSERT_EQ(listed.size(), static_cast<std::size_t>(kObjects));
  EXPECT_EQ(listed.back().name.size(), static_cast<std::size_t>(format::kNameBytesHeld));
}

}  // namespace
}  // namespace zelmora
