// Sorting millions of a batch's items by offset, in place, on several threads: the range is
// split by key, half of the keys' span on each side, and each side sorted on a thread of its
// own, so the sides follow each other in order and no second copy of the items is made.
#pragma once

#include <algorithm>
#include <cstdint>
#include <future>
#include <system_error>

namespace zelmora {

// Below this many items a split costs more than the thread it starts brings.
inline constexpr std::ptrdiff_t kSplitSortBelow = 1 << 16;

// Sorts [first, last) by key(item), an integer, into increasing order; the sort is not stable.
// Keys in [low, high) split evenly; any other key only makes a side larger. Splits `depth`
// times, each split's upper side on a new thread when one can be had.
template <typename Iterator, typename Key>
void sortByKey(Iterator first, Iterator last, const Key& key, std::int64_t low, std::int64_t high,
               int depth) {
  if (depth <= 0 || last - first < kSplitSortBelow || high - low < 2) {
    std::sort(first, last, [&](const auto& a, const auto& b) { return key(a) < key(b); });
    return;
  }
  const std::int64_t middle = low + (high - low) / 2;
  const Iterator split =
      std::partition(first, last, [&](const auto& item) { return key(item) < middle; });
  const auto upper = [&] { sortByKey(split, last, key, middle, high, depth - 1); };
  std::future<void> upperSorted;
  try {
    upperSorted = std::async(std::launch::async, upper);
  } catch (const std::system_error&) {
    upper();
  }
  sortByKey(first, split, key, low, middle, depth - 1);
  if (upperSorted.valid()) {
    upperSorted.get();
  }
}

}  // namespace zelmora
