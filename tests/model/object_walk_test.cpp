/*
 * Checks how the objects of a part are listed and counted, on sound files and on damaged ones.
 * Helpers build a file, load its part table, count the objects of every entry and list each part
 * in an opening of its own. Both walks go from record to record by the size field and stop where
 * that size equals the size of the next table entry; the end entry serves the last part. They
 * differ in their limits: counting stops at 1001, while a listing holds up to 3001 and fails
 * beyond that.
 */
#include "model/object_walk.h"

#include <gtest/gtest.h>

#include "model/value_blocks.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::cacheErrorKind;
using test::ObjectSpec;
using test::PartSpec;
using test::TempDir;

// What the window sees of a file: its table, every part's listing and every entry's count.
struct Walked {
  PartTable table;
  // One longer than listings, since the end entry has a count too.
  ObjectCounts counts;
  std::vector<ObjectList> listings;
};

// Lists part k the way a selection does: values first, then the objects in the same opening.
ObjectList selectPart(const std::string& path, const PartTable& table, int k) {
  CacheFile file = CacheFile::openRead(path);
  (void)readPartValues(file, table.entry(k).valueOffset);
  return listObjects(file, table, k);
}

Walked walk(const std::string& bytes) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", bytes);
  Walked walked{.table = loadPartTable(path)};
  walked.counts = countObjects(path, walked.table);
  for (int k = 0; k < walked.table.partCount(); ++k) {
    walked.listings.push_back(selectPart(path, walked.table, k));
  }
  return walked;
}

std::optional<CacheErrorKind> listingError(const std::string& bytes, int k) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", bytes);
  // Loaded outside the lambda, so that a failure of the table is not taken for a failure of the
  // listing.
  const PartTable table = loadPartTable(path);
  return cacheErrorKind([&] { (void)selectPart(path, table, k); });
}

// Lets a throwaway builder generate the objects and hands out the spec, so a test can damage
// single fields before building the real file.
PartSpec partWithObjects(int count, const std::string& name = "p") {
  CacheBuilder generated;
  generated.parts(1, count);
  PartSpec part = generated.specs().front();
  part.name = name;
  return part;
}

TEST(ObjectWalk, AWellFormedFileListsAndCountsEveryObject) {
  CacheBuilder builder;
  builder.part(partWithObjects(0)).parts(2, 3);
  const Walked walked = walk(builder.bytes());

  EXPECT_EQ(walked.counts, (ObjectCounts{0, 3, 3, 0}));
  ASSERT_EQ(walked.listings.size(), 3u);
  EXPECT_TRUE(walked.listings[0].empty());
  for (int k = 1; k < 3; ++k) {
    const ObjectList& objects = walked.listings[static_cast<std::size_t>(k)];
    ASSERT_EQ(objects.size(), 3u);
    for (int j = 0; j < 3; ++j) {
      const ObjectEntry& object = objects[static_cast<std::size_t>(j)];
      EXPECT_EQ(object.name, "object " + std::to_string(j));
      EXPECT_EQ(object.valueOffset, builder.objectValueOffset(k, j));
      EXPECT_EQ(object.recordOffset(), builder.objectOffset(k, j));
      EXPECT_EQ(object.size, builder.objectRecordSize(k, j));
    }
  }
}

TEST(ObjectWalk, AnObjectWhoseSizeEqualsTheNextPartsSizeEndsTheList) {
  CacheBuilder builder;
  builder.part(partWithObjects(3)).parts(1, 0);
  // This builder only measures the next part's record size. Object 1 then carries that size, so
  // both walks take it for the stop value and just object 0 remains.
  const std::int32_t nextSize = builder.partRecordSize(1);
  PartSpec part = partWithObjects(3);
  part.objects[1].size = nextSize;
  CacheBuilder damaged;
  damaged.part(part).parts(1, 0);
  const Walked walked = walk(damaged.bytes());
  EXPECT_EQ(walked.listings[0].size(), 1u);
  EXPECT_EQ(walked.counts[0], 1);
}

TEST(ObjectWalk, FifteenHundredObjectsListWholeButCountTo1001) {
  CacheBuilder builder;
  builder.part(partWithObjects(1500)).parts(1, 2);
  const Walked walked = walk(builder.bytes());
  EXPECT_EQ(walked.listings[0].size(), 1500u);
  EXPECT_EQ(walked.counts[0], 1001);
  EXPECT_EQ(walked.counts[1], 2);
}

TEST(ObjectWalk, APartCutShortInsideItsValuesHasNoObjects) {
  CacheBuilder builder;
  builder.parts(1, 2).part(partWithObjects(2, "last"));
  // The part's 19 floats take 76 bytes, so a cut after 40 falls inside them; the part keeps its
  // table entry but has no objects.
  const auto cut = static_cast<std::size_t>(builder.partValueOffset(1) + 40);
  const Walked walked = walk(builder.bytesCutAt(cut));
  ASSERT_EQ(walked.table.partCount(), 2);
  EXPECT_TRUE(walked.listings[1].empty());
  EXPECT_EQ(walked.counts[1], 0);
}

TEST(ObjectWalk, ASizeZeroObjectRepeatsUntilFullExceptInTheLastPart) {
  PartSpec stuck = partWithObjects(2);
  // Size 0 moves the walk on by nothing, so it meets the same object again and again: the listing
  // fills up and fails, the count stops at 1001.
  stuck.objects[0].size = 0;

  CacheBuilder inner;
  inner.part(stuck).parts(1, 1);
  EXPECT_EQ(listingError(inner.bytes(), 0), CacheErrorKind::CapacityExceeded);
  TempDir dir;
  const std::string path = dir.write("cache.bin", inner.bytes());
  EXPECT_EQ(countObjects(path, loadPartTable(path))[0], 1001);

  CacheBuilder last;
  // As the last part its stop value is the end entry's size, which is 0 here, so the first object
  // already ends both walks.
  last.parts(1, 1).part(stuck);
  const Walked walked = walk(last.bytes());
  EXPECT_TRUE(walked.listings[1].empty());
  EXPECT_EQ(walked.counts[1], 0);
}

TEST(ObjectWalk, ObjectsRunningPastTheEndStopAtTheNameThatReachesIt) {
  // The end entry's size is 9, a stop value that never turns up, so only the end flag and the
  // count limit end the walks.
  PartSpec part = partWithObjects(2);
  // The step of 400 lands beyond the end, where the size reads as 0. The listing keeps that third
  // entry and stops on the end flag; the count stays at the same offset, since 0 does not equal 9,
  // and runs to 1001.
  part.objects[1].size = 400;
  CacheBuilder builder;
  builder.part(part).trailing(test::int32Bytes(9));
  const Walked walked = walk(builder.bytes());
  ASSERT_EQ(walked.table.partCount(), 1);
  EXPECT_EQ(walked.listings[0].size(), 3u);
  EXPECT_EQ(walked.counts[0], 1001);
}

TEST(ObjectWalk, ThreeThousandOneObjectsListButOneMoreDoesNot) {
  CacheBuilder fits;
  fits.part(partWithObjects(3001));
  EXPECT_EQ(walk(fits.bytes()).listings[0].size(), 3001u);
  CacheBuilder over;
  over.part(partWithObjects(3002));
  EXPECT_EQ(listingError(over.bytes(), 0), CacheErrorKind::CapacityExceeded);
}

TEST(ObjectWalk, TwoThousandNineHundredNinetyNinePartsOpenAndThreeThousandDoNot) {
  TempDir dir;
  CacheBuilder builder;
  builder.parts(2999, 0);
  const std::string opens = dir.write("opens.bin", builder.bytes());
  const PartTable table = loadPartTable(opens);
  // 2999 parts and the end entry make 3000 counts, which still fit. With one part more the table
  // loads with 3001 entries, and it is the counting that fails.
  EXPECT_EQ(countObjects(opens, table).size(), 3000u);

  builder.parts(1, 0);
  const std::string full = dir.write("full.bin", builder.bytes());
  const PartTable fullTable = loadPartTable(full);
  EXPECT_EQ(fullTable.entryCount(), 3001);
  EXPECT_EQ(cacheErrorKind([&] { (void)countObjects(full, fullTable); }),
            CacheErrorKind::CapacityExceeded);
}

struct DamageCase {
  const char* what;
  ObjectSpec damaged;
  CacheErrorKind listing;
  // Empty when counting is expected to succeed.
  std::optional<CacheErrorKind> counting;
};

class DamagedObject : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedObject, FailsWithTheRightKind) {
  PartSpec part = partWithObjects(2);
  part.objects.insert(part.objects.begin() + 1, GetParam().damaged);
  CacheBuilder builder;
  builder.part(part).parts(1, 1);
  const std::string bytes = builder.bytes();
  EXPECT_EQ(listingError(bytes, 0), GetParam().listing);

  TempDir dir;
  const std::string path = dir.write("cache.bin", bytes);
  const PartTable table = loadPartTable(path);
  EXPECT_EQ(cacheErrorKind([&] { (void)countObjects(path, table); }), GetParam().counting);
}

// A negative name length fails the listing alone; the count comes through it, going by sizes. The
// size -5000 leads to an offset below zero, and 0x7fffffff added to a positive offset exceeds the
// signed 32-bit range.
INSTANTIATE_TEST_SUITE_P(Cases, DamagedObject,
                         ::testing::Values(DamageCase{"NegativeNameLength",
                                                      {.name = "o", .nameLength = -5},
                                                      CacheErrorKind::NegativeNameLength,
                                                      std::nullopt},
                                           DamageCase{"SizeLeadingBeforeTheFile",
                                                      {.name = "o", .size = -5000},
                                                      CacheErrorKind::NegativeOffset,
                                                      CacheErrorKind::NegativeOffset},
                                           DamageCase{"SizeLeavingTheOffsetRange",
                                                      {.name = "o", .size = 0x7fffffff},
                                                      CacheErrorKind::OffsetOverflow,
                                                      CacheErrorKind::OffsetOverflow}),
                         test::CaseName());

TEST(ObjectWalk, FailedReadsCloseTheCountingOpening) {
  CacheBuilder builder;
  builder.parts(3, 2);
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  // Loaded through the ordinary file system, so the failing one is met first by countObjects.
  const PartTable table = loadPartTable(path);
  test::FailingFileSystem fileSystem;
  fileSystem.failCall(test::FailingFileSystem::Call::Read, 0);
  EXPECT_EQ(cacheErrorKind([&] { (void)countObjects(path, table, fileSystem); }),
            CacheErrorKind::IoError);
  EXPECT_EQ(fileSystem.openFiles(), 0);
}

}  // namespace
}  // namespace zelmora
