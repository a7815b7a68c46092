/*
 * Checks how the bytes of a cache file become a table of parts, and which damages make loading
 * fail. Bytes, usually from CacheBuilder, go through load or loadError, which put them in a
 * temporary file for loadPartTable. The table holds one entry per part and then an end entry, the
 * record at which the file ran out. A record starts with its size and its name length, four bytes
 * each; the name and the values follow, and the next record begins size bytes after this one.
 */
#include "model/part_table.h"

#include <gtest/gtest.h>

#include "model/format.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::cacheErrorKind;
using test::int32Bytes;
using test::PartSpec;
using test::TempDir;

// The directory is local to the call, so callers use the table after dir is gone.
PartTable load(const std::string& bytes) {
  TempDir dir;
  return loadPartTable(dir.write("cache.bin", bytes));
}

std::optional<CacheErrorKind> loadError(const std::string& bytes) {
  // Callers compare the result with a kind. An empty optional equals no kind, so a load that
  // reports no error fails that comparison.
  return cacheErrorKind([&] { (void)load(bytes); });
}

TEST(PartTable, AFileOfAtMostTheHeaderHoldsOnlyTheEndEntry) {
  // None of these lengths goes past the 12-byte header, so the filler must not show up in any
  // field. The end entry starts at 12 and its values would start at 12 + 8 + 0 = 20.
  for (const std::size_t length : {0u, 1u, 7u, 12u}) {
    const PartTable table = load(std::string(length, '\x11'));
    ASSERT_EQ(table.entryCount(), 1) << length;
    EXPECT_EQ(table.partCount(), 0);
    EXPECT_EQ(table.entry(0),
              (PartEntry{.size = 0, .nameLength = 0, .name = "", .valueOffset = 20}))
        << length;
  }
}

TEST(PartTable, AWellFormedFileLoadsOneEntryPerPartPlusTheEndEntry) {
  CacheBuilder builder;
  builder.part({.name = "first"}).parts(2, 3);
  const std::string bytes = builder.bytes();
  const PartTable table = load(bytes);

  // A wrong count has to stop the test here, because the lines below index entries up to 3.
  ASSERT_EQ(table.entryCount(), 4);
  EXPECT_EQ(table.partCount(), 3);
  for (int k = 0; k < 3; ++k) {
    const PartEntry& entry = table.entry(k);
    EXPECT_EQ(entry.name, builder.specs()[static_cast<std::size_t>(k)].name);
    EXPECT_EQ(entry.size, builder.partRecordSize(k));
    EXPECT_EQ(entry.valueOffset, builder.partValueOffset(k));
    EXPECT_EQ(entry.recordOffset(), builder.partOffset(k));
    // A part's stop size is the size stored in the entry after it, so the last part takes its own
    // from the end entry.
    EXPECT_EQ(table.stopSize(k), table.entry(k + 1).size);
  }
  // The end entry starts where the file ends. Its size and name length read as zero there, which
  // leaves only the 8 bytes in front of a name to add.
  const auto length = static_cast<std::int32_t>(bytes.size());
  EXPECT_EQ(
      table.entry(3),
      (PartEntry{
          .size = 0, .nameLength = 0, .name = "", .valueOffset = length + format::kNameOffset}));
  EXPECT_EQ(table.stopSize(2), 0);
  // Index 3 is the end entry itself; no entry follows it, and the answer is 0.
  EXPECT_EQ(table.stopSize(3), 0);
}

TEST(PartTable, APartCutShortInsideItsNameBecomesTheEndEntry) {
  CacheBuilder builder;
  builder.part({.name = "kept"}).part({.name = "cut short"});
  // The cut leaves 12 bytes of the second record: size, name length and "cut ". The stored length
  // still says nine, so the five missing name bytes are held as zeros.
  const PartTable table =
      load(builder.bytesCutAt(static_cast<std::size_t>(builder.partOffset(1)) + 12));
  ASSERT_EQ(table.entryCount(), 2);
  EXPECT_EQ(table.entry(0).name, "kept");
  EXPECT_EQ(table.entry(1).nameLength, 9);
  EXPECT_EQ(table.entry(1).name, std::string("cut ") + std::string(5, '\0'));
}

TEST(PartTable, FourTrailingBytesBecomeTheEndEntrysSize) {
  CacheBuilder builder;
  // Only the size field of a third record is present; its name length lies past the end and reads
  // as zero.
  builder.parts(2, 1).trailing(int32Bytes(7));
  const PartTable table = load(builder.bytes());
  ASSERT_EQ(table.entryCount(), 3);
  EXPECT_EQ(table.entry(2).size, 7);
  EXPECT_EQ(table.stopSize(1), 7);
}

TEST(PartTable, NameLengthsAreTakenAsStored) {
  CacheBuilder builder;
  // The explicit length 4 keeps the leading zero byte, at which a plain C string would end. The
  // empty name in front shows that a name length of 0 does not end the table.
  builder.part({.name = ""}).part({.name = std::string("\0abc", 4)});
  const PartTable table = load(builder.bytes());
  ASSERT_EQ(table.entryCount(), 3);
  EXPECT_EQ(table.entry(0).nameLength, 0);
  EXPECT_EQ(table.entry(0).name, "");
  EXPECT_EQ(table.entry(1).name, std::string("\0abc", 4));
}

TEST(PartTable, HoldsOnlyAPrefixOfAHugeName) {
  CacheBuilder builder;
  // The values would start at 12 + 8 + 0x7fff0000 = 0x7fff0014. That still fits in an int32 but
  // lies past the end of the file, so the record becomes the end entry instead of an error.
  builder.part({.name = "x", .nameLength = 0x7fff0000});
  const PartTable table = load(builder.bytes());
  ASSERT_EQ(table.entryCount(), 1);
  EXPECT_EQ(table.entry(0).nameLength, 0x7fff0000);
  EXPECT_EQ(table.entry(0).name.size(), static_cast<std::size_t>(format::kNameBytesHeld));
  EXPECT_EQ(table.entry(0).name[0], 'x');
}

TEST(PartTable, ThreeThousandPartsLoadAndOneMoreDoesNot) {
  CacheBuilder builder;
  builder.parts(3000, 0);
  const PartTable table = load(builder.bytes());
  EXPECT_EQ(table.entryCount(), 3001);
  EXPECT_EQ(table.partCount(), 3000);
  // The builder keeps its 3000 parts, so this file has 3001 and would need 3002 entries.
  builder.parts(1, 0);
  EXPECT_EQ(loadError(builder.bytes()), CacheErrorKind::CapacityExceeded);
}

struct DamageCase {
  const char* what;
  PartSpec damaged;
  CacheErrorKind expected;
};

class DamagedTable : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedTable, FailsWithTheRightKind) {
  CacheBuilder builder;
  // Good parts on both sides mean that loading is already under way when it meets the damage.
  builder.parts(1, 1).part(GetParam().damaged).parts(1, 1);
  EXPECT_EQ(loadError(builder.bytes()), GetParam().expected);
}

// Size 0 leads back to the same record until no entry is left. Size -1000 leads to an offset below
// zero, and 0x7fffffff added to the record's offset no longer fits in an int32. The last case
// overflows in the same way through the name length.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedTable,
                         ::testing::Values(DamageCase{"SizeZeroRepeatsTheRecordUntilTheTableIsFull",
                                                      {.name = "p", .size = 0},
                                                      CacheErrorKind::CapacityExceeded},
                                           DamageCase{"NegativeNameLength",
                                                      {.name = "p", .nameLength = -1},
                                                      CacheErrorKind::NegativeNameLength},
                                           DamageCase{"SizeLeadingBeforeTheFile",
                                                      {.name = "p", .size = -1000},
                                                      CacheErrorKind::NegativeOffset},
                                           DamageCase{"SizeLeavingTheOffsetRange",
                                                      {.name = "p", .size = 0x7fffffff},
                                                      CacheErrorKind::OffsetOverflow},
                                           DamageCase{"NameLengthLeavingTheOffsetRange",
                                                      {.name = "p", .nameLength = 0x7fffffff},
                                                      CacheErrorKind::OffsetOverflow}),
                         test::CaseName());

TEST(PartTable, AMissingFileCannotBeOpened) {
  TempDir dir;
  // Calls loadPartTable directly, because load would create the file first.
  EXPECT_EQ(cacheErrorKind([&] { (void)loadPartTable((dir.path() / "none.bin").string()); }),
            CacheErrorKind::CannotOpen);
}

}  // namespace
}  // namespace zelmora
