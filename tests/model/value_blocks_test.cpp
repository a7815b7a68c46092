/*
 * Checks how blocks of floats are read from and written to a cache file. A block is a run of
 * four-byte slots, 19 for a part and 14 for an object, with slot i starting 4 * i bytes into it.
 * Tests write through writeBlock, which follows savedSlots, and compare the values read back or
 * the bytes of the file with what they expect. Reading past the end gives zeros and writing there
 * extends the file, but a slot offset that does not fit in an int32 is an error.
 */
#include "model/value_blocks.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

using test::bitsBytes;
using test::CacheBuilder;
using test::PartSpec;
using test::readWholeFile;
using test::TempDir;

// Writes a block's values as the saves do: each slot savedSlots names, in its order, 4 bytes at
// its slotOffset.
template <std::size_t kCount>
void writeBlock(CacheFile& file, std::int32_t valueOffset,
                const std::array<float, kCount>& values) {
  // The array's length alone picks the kind; any count other than a part's is treated as an
  // object.
  const ValueBlockKind kind =
      kCount == format::kPartValueCount ? ValueBlockKind::Part : ValueBlockKind::Object;
  // A slot that savedSlots leaves out is not written, whatever values holds for it.
  for (const int slot : savedSlots(kind)) {
    file.writeFloat32(slotOffset(valueOffset, slot), values[static_cast<std::size_t>(slot)]);
  }
}

TEST(ValueBlocks, ReadsEverySlotAtItsOffset) {
  CacheBuilder builder;
  builder.parts(2, 2);
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  CacheFile file = CacheFile::openRead(path);
  // Reads the second part and its second object, so a reader that ignored the given offset would
  // return the wrong values.
  EXPECT_EQ(readPartValues(file, builder.partValueOffset(1)), builder.specs()[1].values);
  EXPECT_EQ(readObjectValues(file, builder.objectValueOffset(1, 1)),
            builder.specs()[1].objects[1].values);
}

TEST(ValueBlocks, OnePointFiveIsStoredAs0000C03F) {
  PartSpec part{.name = "p"};
  part.values[3] = 1.5f;
  CacheBuilder builder;
  builder.part(part);
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  // Slot 3 starts 3 * 4 = 12 bytes into the block. The bits of 1.5f are 0x3fc00000, stored with
  // the low byte first.
  const auto slot3 = static_cast<std::size_t>(builder.partValueOffset(0) + 12);
  ASSERT_EQ(readWholeFile(path).substr(slot3, 4), std::string("\0\0\xc0\x3f", 4));

  CacheFile file = CacheFile::openReadWrite(path);
  PartValues values = readPartValues(file, builder.partValueOffset(0));
  EXPECT_EQ(values[3], 1.5f);
  writeBlock(file, builder.partValueOffset(0), values);
  file.close();
  // Writing back what was read must leave the file identical byte for byte.
  EXPECT_EQ(readWholeFile(path), builder.bytes());
}

TEST(ValueBlocks, WritesChangeOnlyTheirSlotsAndNeverTheSeparator) {
  // The gap and the object's tail hold recognisable bytes, so a write that strays outside a block
  // shows in the whole-file comparison.
  PartSpec part{.name = "p", .gap = {'\x7e', '\x7f'}};
  part.objects.push_back({.name = "o", .tail = "tail"});
  // None of the new values below is 123.0f, so overwriting slot 10 would be noticed.
  part.objects[0].values[10] = 123.0f;
  CacheBuilder builder;
  builder.part(part).parts(1, 1);
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());

  PartValues partValues{};
  ObjectValues objectValues{};
  for (std::size_t i = 0; i < partValues.size(); ++i) {
    // The part gets -0.25 down to -18.25 and the object 100.5 up to 113.5. All are distinct and
    // exact in a float, so swapped slots cannot pass.
    partValues[i] = -static_cast<float>(i) - 0.25f;
  }
  for (std::size_t i = 0; i < objectValues.size(); ++i) {
    objectValues[i] = static_cast<float>(i) + 100.5f;
  }
  {
    CacheFile file = CacheFile::openReadWrite(path);
    writeBlock(file, builder.partValueOffset(0), partValues);
    writeBlock(file, builder.objectValueOffset(0, 0), objectValues);
  }

  std::string expected = builder.bytes();
  const auto put = [&](std::int32_t offset, float value) {
    expected.replace(static_cast<std::size_t>(offset), 4, test::floatBytes(value));
  };
  // The slots are spelled out here instead of taken from savedSlots, so a change to that list
  // makes the test fail.
  for (int i = 0; i < 19; ++i) {
    put(slotOffset(builder.partValueOffset(0), i), partValues[static_cast<std::size_t>(i)]);
  }
  for (int i = 0; i < 14; ++i) {
    // Slot 10 of an object keeps its 123.0f; the 110.5f in objectValues must not reach the file.
    if (i != 10) {
      put(slotOffset(builder.objectValueOffset(0, 0), i),
          objectValues[static_cast<std::size_t>(i)]);
    }
  }
  EXPECT_EQ(readWholeFile(path), expected);
}

TEST(ValueBlocks, SpecialValuesKeepTheirBitsThroughABlock) {
  // The ten patterns fill slots 0 to 9 and stop short of slot 10, which writeBlock skips; an
  // eleventh would not come back. They include NaNs with different payloads, both infinities,
  // subnormals and negative zero.
  const std::uint32_t patterns[] = {0x7fc00000, 0xffc00001, 0x7f800001, 0x7fbfffff, 0x7f800000,
                                    0xff800000, 0x00000001, 0x007fffff, 0x80000000, 0x80000001};
  ObjectValues values{};
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    values[i] = std::bit_cast<float>(patterns[i]);
  }
  CacheBuilder builder;
  builder.parts(1, 1);
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  CacheFile file = CacheFile::openReadWrite(path);
  writeBlock(file, builder.objectValueOffset(0, 0), values);
  const ObjectValues back = readObjectValues(file, builder.objectValueOffset(0, 0));
  for (std::size_t i = 0; i < std::size(patterns); ++i) {
    // Compared as integers, because a NaN differs from itself as a float and negative zero equals
    // zero.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back[i]), patterns[i]) << "slot " << i;
  }
  // The file is still open here, so the written bytes must already be visible to a second opening.
  const std::string bytes = readWholeFile(path);
  EXPECT_EQ(bytes.substr(static_cast<std::size_t>(builder.objectValueOffset(0, 0)), 4),
            bitsBytes(patterns[0]));
  EXPECT_EQ(bytes.size(), builder.bytes().size());
}

TEST(ValueBlocks, ABlockPastTheEndReadsZerosAndWritingItExtendsTheFile) {
  CacheBuilder builder;
  builder.part({.name = "cut"});
  // The values start where the name ends, so cutting here removes the whole block and nothing
  // before it.
  const auto nameEnd = static_cast<std::size_t>(builder.partValueOffset(0));
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytesCutAt(nameEnd));
  CacheFile file = CacheFile::openReadWrite(path);
  EXPECT_EQ(readPartValues(file, builder.partValueOffset(0)), PartValues{});
  EXPECT_TRUE(file.atEnd());
  PartValues values{};
  // Slot 18 is the last one: it ends at 72 + 4 = 76 bytes, the growth checked below.
  values[18] = 2.0f;
  writeBlock(file, builder.partValueOffset(0), values);
  file.close();
  EXPECT_EQ(readWholeFile(path).size(), nameEnd + 76);
}

TEST(ValueBlocks, SlotOffsetsPastTwoGibibytesFail) {
  EXPECT_EQ(slotOffset(100, 18), 172);
  // Slot 5 needs 20 more bytes, but only 15 remain between 0x7ffffff0 and the largest int32.
  EXPECT_EQ(test::cacheErrorKind([] { (void)slotOffset(0x7ffffff0, 5); }),
            CacheErrorKind::OffsetOverflow);
}

// A block whose last slot still has an offset reads as zeros past the end; one slot further and
// the read fails at the slot that passes 2 GiB.
TEST(ValueBlocks, BlocksAtTheEndOfTheOffsetsReadZerosOrFail) {
  CacheBuilder builder;
  builder.parts(1, 1);
  TempDir dir;
  CacheFile file = CacheFile::openRead(dir.write("cache.bin", builder.bytes()));
  constexpr std::int32_t kMost = std::numeric_limits<std::int32_t>::max();
  // Slot 13 is the object's last and lies 13 * 4 = 52 bytes in, so its offset is exactly kMost.
  // For a part the last slot is 18, at 72 bytes.
  EXPECT_EQ(readObjectValues(file, kMost - 52), ObjectValues{});
  EXPECT_TRUE(file.atEnd());
  EXPECT_EQ(readPartValues(file, kMost - 72), PartValues{});
  // One byte further on, the last slot would be at kMost + 1.
  EXPECT_EQ(test::cacheErrorKind([&] { (void)readObjectValues(file, kMost - 51); }),
            CacheErrorKind::OffsetOverflow);
  EXPECT_EQ(test::cacheErrorKind([&] { (void)readPartValues(file, kMost - 71); }),
            CacheErrorKind::OffsetOverflow);
}

}  // namespace
}  // namespace zelmora
