/*
 * Runs alignRecords over pairs of name lists and compares the whole result, order included, with a
 * list written out by hand. Each case also carries the index pairs that its alike() callback
 * accepts, so a test decides for itself which records may count as renamed. Where that set is
 * empty the callback refuses every pair, and what is paired there is paired by name alone. The
 * cases go from plain insertions and removals to renames, moved records, repeated names and
 * mixtures of these.
 */
#include "batch/diff/record_alignment.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

constexpr auto kSame = Alignment::Same;
constexpr auto kRenamed = Alignment::Renamed;
constexpr auto kRemoved = Alignment::Removed;
constexpr auto kAdded = Alignment::Added;
constexpr auto kMoved = Alignment::Moved;

// An expected entry is the kind, the old index and the new index, with -1 on the side that has no
// record: {kAdded, -1, 1} is new record 1. The names are views into string literals, which live as
// long as the program, so a case can be copied freely.
struct AlignCase {
  std::string what;
  std::vector<std::string_view> oldNames;
  std::vector<std::string_view> newNames;
  std::set<std::pair<std::int32_t, std::int32_t>> alike;  // the pairs alike() accepts
  std::vector<AlignedPair> expected;
};

class RecordAlignment : public ::testing::TestWithParam<AlignCase> {};

TEST_P(RecordAlignment, AlignsByNameAndPairsRunsOfEqualLength) {
  const AlignCase& c = GetParam();
  // The first index is into the old names and the second into the new ones; swapping them would
  // accept the wrong pairs, as in {3, 4}.
  const auto alike = [&](std::int32_t i, std::int32_t j) { return c.alike.contains({i, j}); };

  EXPECT_EQ(alignRecords(c.oldNames, c.newNames, alike), c.expected);
}

// A rename needs runs of equal length as well as alike(): one old name against three new ones
// gives a removal and three additions, though alike() accepts all three pairs. In an equal run
// each pair is judged alone, so b, c against x, y with only {2, 2} accepted gives a removal, an
// addition and one rename. Moves need no alike(): a reversed list of five keeps c at 2 and moves
// the other four. The last case gives its views a length of 3, because without it they would end
// at the zero byte and both read "a".
INSTANTIATE_TEST_SUITE_P(
    Cases, RecordAlignment,
    ::testing::Values(
        AlignCase{"both empty", {}, {}, {}, {}},
        AlignCase{"same names", {"a", "b"}, {"a", "b"}, {}, {{kSame, 0, 0}, {kSame, 1, 1}}},
        AlignCase{"insertion in the middle",
                  {"a", "b", "c"},
                  {"a", "x", "b", "c"},
                  {},
                  {{kSame, 0, 0}, {kAdded, -1, 1}, {kSame, 1, 2}, {kSame, 2, 3}}},
        AlignCase{"removal at the start",
                  {"a", "b", "c"},
                  {"b", "c"},
                  {},
                  {{kRemoved, 0, -1}, {kSame, 1, 0}, {kSame, 2, 1}}},
        AlignCase{"everything added", {}, {"a", "b"}, {}, {{kAdded, -1, 0}, {kAdded, -1, 1}}},
        AlignCase{"run of two renamed",
                  {"a", "b", "c", "d"},
                  {"a", "x", "y", "d"},
                  {{1, 1}, {2, 2}},
                  {{kSame, 0, 0}, {kRenamed, 1, 1}, {kRenamed, 2, 2}, {kSame, 3, 3}}},
        AlignCase{
            "one pair of a run not alike",
            {"a", "b", "c", "d"},
            {"a", "x", "y", "d"},
            {{2, 2}},
            {{kSame, 0, 0}, {kRemoved, 1, -1}, {kAdded, -1, 1}, {kRenamed, 2, 2}, {kSame, 3, 3}}},
        AlignCase{"runs of unequal length are never paired",
                  {"a", "b", "c"},
                  {"a", "x", "y", "z", "c"},
                  {{1, 1}, {1, 2}, {1, 3}},
                  {{kSame, 0, 0},
                   {kRemoved, 1, -1},
                   {kAdded, -1, 1},
                   {kAdded, -1, 2},
                   {kAdded, -1, 3},
                   {kSame, 2, 4}}},
        AlignCase{"rename at the end of the lists",
                  {"a", "b"},
                  {"a", "c"},
                  {{1, 1}},
                  {{kSame, 0, 0}, {kRenamed, 1, 1}}},
        AlignCase{"repeated names",
                  {"a", "a", "a"},
                  {"a", "a"},
                  {},
                  {{kSame, 0, 0}, {kSame, 1, 1}, {kRemoved, 2, -1}}},
        AlignCase{"common head and tail around a repeated name",
                  {"a", "b", "a"},
                  {"a", "a"},
                  {},
                  {{kSame, 0, 0}, {kRemoved, 1, -1}, {kSame, 2, 1}}},
        AlignCase{"a moved record of a unique name is paired as moved",
                  {"a", "b", "c", "d"},
                  {"b", "c", "d", "a"},
                  {},
                  {{kMoved, 0, 3}, {kSame, 1, 0}, {kSame, 2, 1}, {kSame, 3, 2}}},
        AlignCase{"a reversed list keeps one record in place and moves the others",
                  {"a", "b", "c", "d"},
                  {"d", "c", "b", "a"},
                  {},
                  {{kMoved, 0, 3}, {kMoved, 1, 2}, {kMoved, 2, 1}, {kSame, 3, 0}}},
        AlignCase{"a reversed list of odd length keeps its middle record in its place",
                  {"a", "b", "c", "d", "e"},
                  {"e", "d", "c", "b", "a"},
                  {},
                  {{kMoved, 0, 4}, {kMoved, 1, 3}, {kSame, 2, 2}, {kMoved, 3, 1}, {kMoved, 4, 0}}},
        AlignCase{"records in their places stay there among others moved around them",
                  {"a", "b", "c", "d", "e", "f"},
                  {"f", "b", "e", "d", "c", "a"},
                  {},
                  {{kMoved, 0, 5},
                   {kSame, 1, 1},
                   {kMoved, 2, 4},
                   {kSame, 3, 3},
                   {kMoved, 4, 2},
                   {kMoved, 5, 0}}},
        AlignCase{"moves beside an insertion, a removal and a rename",
                  {"a", "b", "c", "d", "e"},
                  {"c", "x", "a", "b", "y", "e"},
                  {{3, 4}},
                  {{kAdded, -1, 1},
                   {kSame, 0, 2},
                   {kSame, 1, 3},
                   {kRenamed, 3, 4},
                   {kMoved, 2, 0},
                   {kSame, 4, 5}}},
        AlignCase{"repeated names keep the edit script between the paired ones",
                  {"a", "t", "t", "b", "c"},
                  {"a", "t", "c", "b"},
                  {},
                  {{kSame, 0, 0}, {kSame, 1, 1}, {kRemoved, 2, -1}, {kSame, 3, 3}, {kMoved, 4, 2}}},
        AlignCase{"names differing after a zero byte",
                  {std::string_view("a\0x", 3)},
                  {std::string_view("a\0y", 3)},
                  {},
                  {{kRemoved, 0, -1}, {kAdded, -1, 0}}}),
    CaseName());

}  // namespace
}  // namespace zelmora::test
