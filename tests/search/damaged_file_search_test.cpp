// The coordinate search on files whose object records lie about themselves.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "search/coordinate_search.h"
#include "tests/search/search_fixture.h"
#include "tests/support/case_name.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::LoadedCache;
using test::objectAt;
using test::ObjectSpec;
using test::partOf;
using test::RecordingHost;
using test::TempDir;

const SearchBoxTexts kAtOrigin = {"0", "0", "0", "0"};

constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();

struct DamageCase {
  const char* what;
  // The name length of object 1 of part 0, between a miss and a match, from its record offset.
  std::function<std::int32_t(std::int32_t recordOffset)> nameLength;
};

class SearchDamagedRecordTest : public ::testing::TestWithParam<DamageCase> {};

// An offset past the signed 32-bit range or below 0 ends the part's walk; later parts are
// still searched.
TEST_P(SearchDamagedRecordTest, EndsThatPartsWalkAndGoesOn) {
  const TempDir dir;
  CacheBuilder builder;
  ObjectSpec damaged = objectAt(0, 0, 0);
  builder.part(partOf({objectAt(1, 1, 1), damaged, objectAt(0, 0, 0)}))
      .part(partOf({objectAt(1, 1, 1), objectAt(0, 0, 0)}));
  damaged.nameLength = GetParam().nameLength(builder.objectOffset(0, 1));
  builder = CacheBuilder();
  builder.part(partOf({objectAt(1, 1, 1), damaged, objectAt(0, 0, 0)}))
      .part(partOf({objectAt(1, 1, 1), objectAt(0, 0, 0)}));
  const LoadedCache cache(dir, builder);
  RecordingHost host(kAtOrigin, builder);
  SearchCursor cursor;
  const SearchResult result =
      searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
  ASSERT_EQ(result.outcome, SearchOutcome::Found);
  EXPECT_EQ(result.part, 1);
  EXPECT_EQ(result.object, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SearchDamagedRecordTest,
    ::testing::Values(DamageCase{"NameLengthOverflows", [](std::int32_t) { return kInt32Max; }},
                      // X fits at kInt32Max - 4, Z would not.
                      DamageCase{"LastValueOffsetOverflows",
                                 [](std::int32_t record) { return kInt32Max - 4 - (record + 8); }},
                      DamageCase{"ValuesBelowTheFileStart",
                                 [](std::int32_t record) { return -record - 9; }}),
    test::CaseName{});

// A negative size sends the walk back to the object before, as the listing follows it too.
TEST(SearchDamagedFile, FollowsASizeThatPointsBack) {
  const TempDir dir;
  ObjectSpec back = objectAt(0, 0, 0);
  back.size = -CacheBuilder().part(partOf({objectAt(1, 1, 1)})).objectRecordSize(0, 0);
  CacheBuilder builder;
  builder.part(partOf({objectAt(1, 1, 1), back}));
  const LoadedCache cache(dir, builder);
  ASSERT_EQ(cache.counts.front(), 1001);
  RecordingHost host(kAtOrigin, builder);
  host.objectRows = {1001};
  SearchCursor cursor;
  for (const std::int32_t expected : {1, 3, 5}) {
    const SearchResult result =
        searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
    ASSERT_EQ(result.outcome, SearchOutcome::Found);
    EXPECT_EQ(result.object, expected);
    EXPECT_EQ(cursor.objectOffset, 0);
  }
}

// Counts and listing disagree only on damaged files; a match without a row is passed over.
TEST(SearchDamagedFile, SkipsTheRestOfAPartWhoseObjectHasNoRow) {
  const TempDir dir;
  CacheBuilder builder;
  builder.part(partOf({objectAt(1, 1, 1), objectAt(0, 0, 0), objectAt(0, 0, 0)}))
      .part(partOf({objectAt(0, 0, 0)}));
  const LoadedCache cache(dir, builder);
  RecordingHost host(kAtOrigin, builder);
  host.objectRows = {1, 1};
  SearchCursor cursor;
  const SearchResult result =
      searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
  ASSERT_EQ(result.outcome, SearchOutcome::Found);
  EXPECT_EQ(result.part, 1);
  const decltype(host.selections) selected = {{'p', 0}, {'p', 1}, {'o', 0}};
  EXPECT_EQ(host.selections, selected);
}

TEST(SearchDamagedFile, SkipsAMatchInAnEntryWithoutARow) {
  const TempDir dir;
  CacheBuilder builder;
  builder.part(partOf({objectAt(1, 1, 1)})).part(partOf({objectAt(0, 0, 0)}));
  const LoadedCache cache(dir, builder);
  RecordingHost host(kAtOrigin, builder);
  host.partRows = 1;
  SearchCursor cursor;
  EXPECT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host).outcome,
            SearchOutcome::NotFound);
  EXPECT_TRUE(host.selections.empty());
}

// An object whose size points past the end: the records beyond read as zeros, and the end
// entry's size of 7 never comes, so the count runs to 1001 while the listing shows two rows.
TEST(SearchDamagedFile, ObjectsPastTheEndReadAsZeros) {
  const TempDir dir;
  ObjectSpec far = objectAt(1, 1, 1);
  far.size = 100000;
  CacheBuilder builder;
  builder.part(partOf({far})).trailing(test::int32Bytes(7) + test::int32Bytes(1000));
  const LoadedCache cache(dir, builder);
  ASSERT_EQ(cache.counts.front(), 1001);
  RecordingHost host(kAtOrigin, builder);
  host.objectRows = {2};
  SearchCursor cursor;
  SearchResult result = searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
  ASSERT_EQ(result.outcome, SearchOutcome::Found);
  EXPECT_EQ(result.object, 1);
  EXPECT_EQ(cursor.objectOffset, 100000);
  result = searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
  EXPECT_EQ(result.outcome, SearchOutcome::NotFound);
}

}  // namespace
}  // namespace zelmora
