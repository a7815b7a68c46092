#include "batch/apply/key_sort.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <random>
#include <string>

#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

struct Item {
  std::int32_t key = 0;
  std::int32_t tag = 0;  // where the item was, so that a lost or doubled item shows
};

struct SortCase {
  std::string what;
  std::size_t count;
  std::int32_t keysBelow;  // keys drawn from [0, keysBelow)
  std::int64_t high;       // the span the sort is told of, [0, high)
  int depth;
};

class KeySort : public ::testing::TestWithParam<SortCase> {};

// Every split leaves each item once, in key order, whether the keys fill the span told or not.
TEST_P(KeySort, SortsEveryItemOnceByKey) {
  const SortCase& c = GetParam();
  std::mt19937 random(7);
  std::deque<Item> items;
  for (std::size_t i = 0; i < c.count; ++i) {
    items.push_back({static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(c.keysBelow)),
                     static_cast<std::int32_t>(i)});
  }
  std::deque<Item> expected = items;
  std::stable_sort(expected.begin(), expected.end(),
                   [](const Item& a, const Item& b) { return a.key < b.key; });

  sortByKey(
      items.begin(), items.end(), [](const Item& item) { return item.key; }, 0, c.high, c.depth);

  ASSERT_TRUE(std::is_sorted(items.begin(), items.end(),
                             [](const Item& a, const Item& b) { return a.key < b.key; }));
  std::vector<int> seen(c.count, 0);
  for (const Item& item : items) {
    ++seen[static_cast<std::size_t>(item.tag)];
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), static_cast<std::ptrdiff_t>(c.count));
  for (std::size_t i = 0; i < c.count; ++i) {
    ASSERT_EQ(items[i].key, expected[i].key) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, KeySort,
    ::testing::Values(SortCase{"empty", 0, 1, 100, 3},
                      SortCase{"too few to split", 1000, 500, 500, 3},
                      SortCase{"split three times", 300000, 1 << 20, 1 << 20, 3},
                      SortCase{"many equal keys", 300000, 3, 3, 3},
                      SortCase{"keys above the span told", 300000, 1 << 20, 1000, 3},
                      SortCase{"keys in a corner of the span", 300000, 1000, 1 << 30, 4}),
    CaseName());

}  // namespace
}  // namespace zelmora::test
