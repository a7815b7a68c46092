/*
 * Runs searchNext over cache files built in a temporary folder and checks the result, the
 * selections raised on the host and the cursor left behind. A CacheBuilder describes the parts and
 * objects, LoadedCache supplies the path, table and counts the search needs, and one searchNext
 * call stands for one click. Tests that click repeatedly pass the same cursor on, since it is what
 * makes a click resume. The builder also yields the expected cursor positions, so it must be the
 * one the file came from. FailingFileSystem counts opens and injects read errors.
 */
#include "search/coordinate_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>

#include "model/cache_file.h"
#include "tests/search/search_fixture.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::cursorAfter;
using test::LoadedCache;
using test::objectAt;
using test::ObjectSpec;
using test::partOf;
using test::RecordingHost;
using test::TempDir;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Both indexes count from 0, and the object index starts again in each part.
struct Match {
  int part;
  int object;
};

// The boxes are in the order X, Y, Z, tolerance. The file is a function, so its builder is made
// when the test body runs and not when the suite is registered.
struct WalkCase {
  const char* what;
  std::function<CacheBuilder()> file;
  SearchBoxTexts boxes;
  std::vector<std::optional<Match>> clicks;  // what each click finds, nullopt for a full pass
};

class SearchWalkTest : public ::testing::TestWithParam<WalkCase> {};

// Every click selects the part and then the object it found, and leaves the cursor just after
// it; a click that finds nothing selects nothing and puts the cursor back at the start.
TEST_P(SearchWalkTest, FindsTheMatchesInFileOrder) {
  const WalkCase& c = GetParam();
  const TempDir dir;
  const CacheBuilder builder = c.file();
  const LoadedCache cache(dir, builder);
  SearchCursor cursor;
  for (std::size_t i = 0; i < c.clicks.size(); ++i) {
    // A new host for each click, so its selections are this click's alone. The cursor is declared
    // outside the loop because each click has to start where the one before ended.
    RecordingHost host(c.boxes, builder);
    const SearchResult result =
        searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
    if (const std::optional<Match>& match = c.clicks[i]) {
      ASSERT_EQ(result.outcome, SearchOutcome::Found) << "click " << i;
      EXPECT_EQ(result.part, match->part) << "click " << i;
      EXPECT_EQ(result.object, match->object) << "click " << i;
      // The order is part of the check: the object row can only be picked once its part is
      // selected.
      const decltype(host.selections) selected = {{'p', match->part}, {'o', match->object}};
      EXPECT_EQ(host.selections, selected) << "click " << i;
      EXPECT_EQ(cursor, cursorAfter(builder, match->part, match->object)) << "click " << i;
    } else {
      EXPECT_EQ(result.outcome, SearchOutcome::NotFound) << "click " << i;
      EXPECT_TRUE(host.selections.empty()) << "click " << i;
      EXPECT_EQ(cursor, SearchCursor{}) << "click " << i;
    }
  }
}

// Makes one part from each inner list, in order. An empty inner list gives a part without objects,
// which still takes up an index: in {{a}, {}, {b}} object b is in part 2.
CacheBuilder filled(std::vector<std::vector<ObjectSpec>> parts) {
  CacheBuilder builder;
  for (std::vector<ObjectSpec>& objects : parts) {
    builder.part(partOf(std::move(objects)));
  }
  return builder;
}

// The closest float above 1.1f, one step too far for a tolerance of 0. The double 1.1 is slightly
// less than 1.1f, so bounds left in double precision would miss the object at 1.1f too.
const float kAbove1_1 = std::nextafter(1.1f, 2.0f);

// Several cases click once more after a full pass to show that the search starts over. A tolerance
// of -5 around 0 gives a lower bound of 5 and an upper one of -5, which no value meets, though
// swapped bounds would let both objects in. With 12 and 2 the box is 10 to 14, and the
// neighbouring floats outside are passed over. NaN fails every ordered comparison, so a check that
// only rejects values below or above the box would let it through. "2,5" reads as 2, and "abc" as
// 0.
INSTANTIATE_TEST_SUITE_P(
    States, SearchWalkTest,
    ::testing::Values(
        WalkCase{"ToleranceZeroMatchesOnlyTheRoundedValue",
                 [] {
                   return filled({{objectAt(kAbove1_1, 2, 3), objectAt(1.1f, 2, 3)}});
                 },
                 {"1.1", "2", "3", "0"},
                 {Match{0, 1}, std::nullopt, Match{0, 1}}},
        WalkCase{"NegativeToleranceMatchesNothing",
                 [] {
                   return filled({{objectAt(0, 0, 0)}, {objectAt(-5, 5, 0)}});
                 },
                 {"0", "0", "0", "-5"},
                 {std::nullopt, std::nullopt}},
        WalkCase{"TheBoxIsClosedOnBothEnds",
                 [] {
                   return filled(
                       {{objectAt(std::nextafter(10.0f, 0.0f), 0, 0), objectAt(10, 0, 0),
                         objectAt(14, 0, 0), objectAt(std::nextafter(14.0f, 20.0f), 0, 0)}});
                 },
                 {"12", "0", "0", "2"},
                 {Match{0, 1}, Match{0, 2}, std::nullopt}},
        WalkCase{"EveryAxisMustLieInTheBox",
                 [] {
                   return filled({{objectAt(0, 5, 0), objectAt(0, 0, 5), objectAt(5, 0, 0),
                                   objectAt(1, -1, 1)}});
                 },
                 {"0", "0", "0", "1"},
                 {Match{0, 3}}},
        WalkCase{"NaNAndInfinitiesNeverMatch",
                 [] {
                   return filled({{objectAt(kNaN, 0, 0), objectAt(0, kInf, 0),
                                   objectAt(0, 0, -kInf), objectAt(0, 0, 0)}});
                 },
                 {"0", "0", "0", "99"},
                 {Match{0, 3}, std::nullopt}},
        WalkCase{"TwoMatchesInAPartThenTheNextPart",
                 [] {
                   return filled({{objectAt(5, 5, 5), objectAt(0, 0, 0), objectAt(5, 5, 5),
                                   objectAt(0, 0, 0)},
                                  {objectAt(0, 0, 0)}});
                 },
                 {"0", "0", "0", "0"},
                 {Match{0, 1}, Match{0, 3}, Match{1, 0}, std::nullopt, Match{0, 1}}},
        WalkCase{"MatchInTheLastObjectGoesOnWithTheNextPart",
                 [] {
                   return filled({{objectAt(1, 1, 1), objectAt(0, 0, 0)}, {objectAt(0, 0, 0)}});
                 },
                 {"0", "0", "0", "0"},
                 {Match{0, 1}, Match{1, 0}, std::nullopt}},
        WalkCase{"APartWithOneMatchingObjectIsNotTestedAgain",
                 [] {
                   return filled({{objectAt(0, 0, 0)}, {}, {objectAt(0, 0, 0)}});
                 },
                 {"0", "0", "0", "0"},
                 {Match{0, 0}, Match{2, 0}, std::nullopt}},
        WalkCase{"BoxTextsAreReadUpToTheirLeadingNumber",
                 [] {
                   return filled({{objectAt(0, 2.5f, 0.5f), objectAt(0, 2, 0.5f)}});
                 },
                 {"abc", "2,5", "0.5x", "п"},
                 {Match{0, 1}}},
        WalkCase{"AFileOfOnlyTheEndEntry",
                 [] { return CacheBuilder(); },
                 {"0", "0", "0", "0"},
                 {std::nullopt}}),
    test::CaseName{});

TEST(SearchProgress, WidthIsTheQuotientTimesTheEntryTruncated) {
  struct Case {
    std::int32_t k;
    std::int32_t n;
    int width;
  };
  // 2415 / 147 * 7 is just below 115 in double precision; 2415 * 7 / 147 would be 115.
  for (const Case& c : {Case{0, 1, 0}, Case{4, 5, 1932}, Case{2, 3, 1610}, Case{7, 147, 114},
                        Case{2999, 3000, 2414}}) {
    EXPECT_EQ(progressWidth(c.k, c.n), c.width) << c.k << " of " << c.n;
  }
}

// Four parts and the end entry make five entries, so the step is 2415 / 5 = 483 and the last width
// is 4 * 483 = 1932. The end entry gets a width although it holds no objects to search. No object
// has X at -1, so the pass runs through.
TEST(SearchProgress, IsSetBeforeEveryEntryOfAPass) {
  const TempDir dir;
  CacheBuilder builder;
  builder.parts(4, 2);
  const LoadedCache cache(dir, builder);
  RecordingHost host({"-1", "0", "0", "0"}, builder);
  SearchCursor cursor;
  ASSERT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host).outcome,
            SearchOutcome::NotFound);
  EXPECT_EQ(host.widths, (std::vector<int>{0, 483, 966, 1449, 1932}));
}

// With k = 0 and n = 1 the width is 0, so even a pass with nothing to search reports progress
// once.
TEST(SearchProgress, AFileOfOnlyTheEndEntryGetsWidthZero) {
  const TempDir dir;
  const CacheBuilder builder;
  const LoadedCache cache(dir, builder);
  ASSERT_EQ(cache.table.entryCount(), 1);
  RecordingHost host({"0", "0", "0", "0"}, builder);
  SearchCursor cursor;
  EXPECT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host).outcome,
            SearchOutcome::NotFound);
  EXPECT_EQ(host.widths, std::vector<int>{0});
}

// A match ends the pass at once: the other four entries add no widths, and the bar is not moved to
// its full width.
TEST(SearchProgress, AMatchInTheFirstEntryLeavesWidthZero) {
  const TempDir dir;
  CacheBuilder builder;
  builder.parts(4, 2);
  const LoadedCache cache(dir, builder);
  // Object 1 of part 0 lies at (1, 1.0625, 1.125).
  RecordingHost host({"1", "1.0625", "1.125", "0"}, builder);
  SearchCursor cursor;
  ASSERT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host).outcome,
            SearchOutcome::Found);
  EXPECT_EQ(host.widths, std::vector<int>{0});
}

// Both matches are in part 2 of five entries. The first click reports 0, 483 and 966, and the
// second goes on inside that part and reports 966 once more. A restart from the top would have
// added 0 and 483 again.
TEST(SearchProgress, ResumingStartsAtTheCursorsEntry) {
  const TempDir dir;
  const CacheBuilder builder = filled({{}, {}, {objectAt(0, 0, 0), objectAt(0, 0, 0)}, {}});
  const LoadedCache cache(dir, builder);
  RecordingHost host({"0", "0", "0", "0"}, builder);
  SearchCursor cursor;
  ASSERT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host).outcome,
            SearchOutcome::Found);
  ASSERT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host).outcome,
            SearchOutcome::Found);
  EXPECT_EQ(host.widths, (std::vector<int>{0, 483, 966, 966}));
}

// Exactly one box is empty in each case, so every box is shown to stop the search without the
// others.
struct EmptyBoxCase {
  const char* what;
  SearchBoxTexts boxes;
};

class SearchEmptyBoxTest : public ::testing::TestWithParam<EmptyBoxCase> {};

TEST_P(SearchEmptyBoxTest, DoesNothing) {
  const TempDir dir;
  const CacheBuilder builder = filled({{objectAt(0, 0, 0), objectAt(0, 0, 0)}});
  const LoadedCache cache(dir, builder);
  const SearchCursor afterFirst = cursorAfter(builder, 0, 0);
  // Starts past the first object and not at the beginning, so that a cursor wrongly reset to the
  // start would be noticed.
  SearchCursor cursor = afterFirst;
  RecordingHost host(GetParam().boxes, builder);
  test::FailingFileSystem fileSystem;
  const SearchResult result =
      searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host, fileSystem);
  EXPECT_EQ(result.outcome, SearchOutcome::NotRun);
  // No open at all means the boxes are checked before the file is touched.
  EXPECT_EQ(fileSystem.calls(test::FailingFileSystem::Call::Open), 0);
  EXPECT_EQ(cursor, afterFirst);
  EXPECT_TRUE(host.widths.empty());
  EXPECT_TRUE(host.selections.empty());
}

INSTANTIATE_TEST_SUITE_P(EachBox, SearchEmptyBoxTest,
                         ::testing::Values(EmptyBoxCase{"X", {"", "0", "0", "0"}},
                                           EmptyBoxCase{"Y", {"0", "", "0", "0"}},
                                           EmptyBoxCase{"Z", {"0", "0", "", "0"}},
                                           EmptyBoxCase{"Tolerance", {"0", "0", "0", ""}}),
                         test::CaseName{});

// Without an axis the bounds are accepted, and the search must then find the one object in the
// file.
struct RangeCase {
  const char* what;
  SearchBoxTexts boxes;
  std::optional<Axis> outOfRange;
};

class SearchRangeTest : public ::testing::TestWithParam<RangeCase> {};

// 2^128 - 2^104 is the largest float; from the midpoint 2^128 - 2^103 up a bound rounds to
// infinity. The double just below the midpoint is 2^128 - 2^103 - 2^75.
const std::string kFloatMax = "340282346638528859811704183484516925440";
const std::string kJustBelowMidpoint = "340282356779733623858607532500980858880";
const std::string kMidpoint = "340282356779733661637539395458142568448";

// The object lies at the largest float in X and its negative in Y, so an accepted case also shows
// that the rounded bounds still include that extreme value.
TEST_P(SearchRangeTest, RefusesBoundsBeyondSinglePrecisionBeforeReading) {
  const RangeCase& c = GetParam();
  const TempDir dir;
  const float max = std::numeric_limits<float>::max();
  const CacheBuilder builder = filled({{objectAt(max, -max, 0)}});
  const LoadedCache cache(dir, builder);
  RecordingHost host(c.boxes, builder);
  test::FailingFileSystem fileSystem;
  SearchCursor cursor;
  const SearchResult result =
      searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host, fileSystem);
  if (c.outOfRange) {
    EXPECT_EQ(result.outcome, SearchOutcome::OutOfRange);
    EXPECT_EQ(result.axis, c.outOfRange);
    // The refusal comes before the file is opened and before a width is set, so a caller sees no
    // trace of a started search.
    EXPECT_EQ(fileSystem.calls(test::FailingFileSystem::Call::Open), 0);
    EXPECT_TRUE(host.widths.empty());
  } else {
    EXPECT_EQ(result.outcome, SearchOutcome::Found);
  }
}

// Adding the tolerance of 99 to the largest float changes nothing after rounding, because 99 is
// far below 2^103, half the distance between floats of that size. The last case is 10^400, beyond
// even the double range of about 1.8 * 10^308. Each refused case has one bad axis, so the reported
// axis is unambiguous.
INSTANTIATE_TEST_SUITE_P(
    Bounds, SearchRangeTest,
    ::testing::Values(
        RangeCase{"LargestFloat", {kFloatMax, "-" + kFloatMax, "0", "0"}, std::nullopt},
        RangeCase{"RoundsDownToTheLargestFloat",
                  {kJustBelowMidpoint, "-" + kFloatMax, "0", "0"},
                  std::nullopt},
        RangeCase{"MidpointRoundsToInfinity", {kMidpoint, "0", "0", "0"}, Axis::X},
        RangeCase{"NegativeY", {"0", "-" + kMidpoint, "0", "0"}, Axis::Y},
        RangeCase{"ToleranceAddedToTheLargestFloat",
                  {kFloatMax, "-" + kFloatMax, "0", "99"},
                  std::nullopt},
        RangeCase{"BeyondTheDoubleRange", {"0", "0", "1" + std::string(400, '0'), "0"}, Axis::Z}),
    test::CaseName{});

TEST(SearchFailure, AFileThatCannotBeOpenedLeavesTheCursor) {
  const TempDir dir;
  const CacheBuilder builder = filled({{objectAt(0, 0, 0), objectAt(0, 0, 0)}});
  const LoadedCache cache(dir, builder);
  // Removed only after loading, because the table and counts have to come from a readable file.
  // The search then fails on its own open.
  std::filesystem::remove(cache.path);
  RecordingHost host({"0", "0", "0", "0"}, builder);
  // A cursor in the middle of the part tells "left alone" from "reset to the start".
  SearchCursor cursor = cursorAfter(builder, 0, 0);
  const SearchResult result =
      searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
  EXPECT_EQ(result.outcome, SearchOutcome::Failed);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->kind(), CacheErrorKind::CannotOpen);
  EXPECT_EQ(cursor, cursorAfter(builder, 0, 0));
}

// A read fails after the walk has moved on by several windows: the cursor goes back to where
// it was.
TEST(SearchFailure, AReadThatFailsPutsTheCursorBackAndClosesTheFile) {
  const TempDir dir;
  CacheBuilder builder;
  builder.parts(40, 1000);
  const LoadedCache cache(dir, builder);
  RecordingHost host({"1", "1.0625", "1.125", "0"}, builder);
  test::FailingFileSystem fileSystem;
  SearchCursor cursor;
  ASSERT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host, fileSystem)
                .outcome,
            SearchOutcome::Found);
  const SearchCursor afterMatch = cursor;
  // Counted from the reads already made, so the failure falls in the second click however many
  // reads the first one took.
  fileSystem.failCall(test::FailingFileSystem::Call::Read,
                      fileSystem.calls(test::FailingFileSystem::Call::Read) + 6);
  const SearchResult result =
      searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host, fileSystem);
  EXPECT_EQ(result.outcome, SearchOutcome::Failed);
  ASSERT_TRUE(result.error.has_value());
  EXPECT_EQ(result.error->kind(), CacheErrorKind::IoError);
  EXPECT_EQ(cursor, afterMatch);
  // The failed search must release its file as well, or each failed click would leave one open.
  EXPECT_EQ(fileSystem.openFiles(), 0);
}

// A host whose every selection of one kind fails, as the window's does on a damaged part.
class FailingSelectionHost : public RecordingHost {
 public:
  FailingSelectionHost(const CacheBuilder& builder, char failing)
      : RecordingHost({"0", "0", "0", "0"}, builder), m_failing(failing) {}
  // The base class records the selection before the throw. The test counts recorded selections, so
  // a failed one has to show up there too.
  bool selectPart(std::int32_t k) override {
    const bool row = RecordingHost::selectPart(k);
    failIf('p');
    return row;
  }
  bool selectObject(std::int32_t j) override {
    const bool row = RecordingHost::selectObject(j);
    failIf('o');
    return row;
  }

 private:
  // The error kind does not occur in the undamaged file, so finding it in the result proves that
  // it came from the host and passed through searchNext.
  void failIf(char kind) const {
    if (kind == m_failing) {
      throw CacheError::negativeNameLength(-1, 0);
    }
  }
  char m_failing;
};

// A part whose listing fails is left as a whole, since its other objects could not be shown
// either. A failed object costs only itself, so the search stays in the part.
struct SelectionFailureCase {
  const char* what;
  char failing;  // 'p' or 'o'
  bool nextInTheSamePart;
};

class SearchSelectionFailure : public ::testing::TestWithParam<SelectionFailureCase> {};

// Each click meets at most one failed selection and ends there; the next click goes on after
// the part whose listing failed, or after the object whose values did.
TEST_P(SearchSelectionFailure, EndsTheClickAndTheNextGoesOn) {
  const SelectionFailureCase& c = GetParam();
  const TempDir dir;
  const CacheBuilder builder = filled({{objectAt(0, 0, 0), objectAt(0, 0, 0)},
                                       {objectAt(0, 0, 0), objectAt(0, 0, 0)},
                                       {objectAt(0, 0, 0), objectAt(0, 0, 0)}});
  const LoadedCache cache(dir, builder);
  FailingSelectionHost host(builder, c.failing);
  SearchCursor cursor;
  using Failures = std::vector<std::pair<std::int32_t, std::int32_t>>;
  Failures failures;
  // Six objects give at most six failures and one final pass without a match, seven clicks in all.
  // The limit of eight keeps the test finite if the cursor should stop moving.
  for (int click = 0; click < 8; ++click) {
    // The host is shared by all clicks and its list grows, so a click's own selections are the
    // difference in size.
    const std::size_t selectionsBefore = host.selections.size();
    const SearchResult result =
        searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host);
    if (result.outcome == SearchOutcome::NotFound) {
      break;
    }
    ASSERT_EQ(result.outcome, SearchOutcome::Failed) << "click " << click;
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->kind(), CacheErrorKind::NegativeNameLength);
    // One failed selection per click: a part, and for an object its part before it.
    EXPECT_EQ(host.selections.size() - selectionsBefore, c.failing == 'p' ? 1U : 2U);
    failures.emplace_back(result.part, result.object);
    // After a failed part the cursor is at the start of the next one: a failure in part 0 gives
    // partIndex 1 with the other fields at their defaults.
    const SearchCursor after = c.nextInTheSamePart
                                   ? cursorAfter(builder, result.part, result.object)
                                   : SearchCursor{.partIndex = result.part + 1};
    EXPECT_EQ(cursor, after) << "click " << click;
  }
  // Each part holds two matches. Failing objects are met one by one, six in all, while failing
  // parts hide their second object and leave three failures, each naming object 0.
  const Failures expected = c.nextInTheSamePart
                                ? Failures{{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1}}
                                : Failures{{0, 0}, {1, 0}, {2, 0}};
  EXPECT_EQ(failures, expected);
}

INSTANTIATE_TEST_SUITE_P(Selections, SearchSelectionFailure,
                         ::testing::Values(SelectionFailureCase{"part", 'p', false},
                                           SelectionFailureCase{"object", 'o', true}),
                         test::CaseName{});

// The selections a match raises open the file again while the search still holds its own.
TEST(SearchSelection, RunsWhileTheSearchKeepsItsFileOpen) {
  const TempDir dir;
  const CacheBuilder builder = filled({{objectAt(0, 0, 0)}});
  const LoadedCache cache(dir, builder);
  test::FailingFileSystem fileSystem;
  class OpeningHost : public RecordingHost {
   public:
    OpeningHost(const CacheBuilder& b, const std::string& path, test::FailingFileSystem& fs)
        : RecordingHost({"0", "0", "0", "0"}, b), m_path(path), m_fs(fs) {}
    bool selectPart(std::int32_t k) override {
      // Taken before this host opens the file itself, so the 1 expected below is the search's own
      // open file.
      openWhileSelecting = m_fs.openFiles();
      // Held until the function returns and closed by its destructor, so the count can go back to
      // 0 once the search ends.
      const CacheFile file = CacheFile::openRead(m_path, m_fs);
      return RecordingHost::selectPart(k);
    }
    // Stays at -1 if selectPart is never called, which the check for 1 would catch.
    int openWhileSelecting = -1;

   private:
    std::string m_path;
    test::FailingFileSystem& m_fs;
  };
  OpeningHost host(builder, cache.path, fileSystem);
  SearchCursor cursor;
  ASSERT_EQ(searchNext(cache.path, cache.table, cache.counts, host.texts, cursor, host, fileSystem)
                .outcome,
            SearchOutcome::Found);
  EXPECT_EQ(host.openWhileSelecting, 1);
  EXPECT_EQ(fileSystem.openFiles(), 0);
}

}  // namespace
}  // namespace zelmora
