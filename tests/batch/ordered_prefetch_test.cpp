#include "batch/ordered_prefetch.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace zelmora::test {
namespace {

// Later indices finish first now and then, so the order take() keeps is not the order of work.
std::size_t slowOnSomeIndices(std::size_t i) {
  if (i % 7 == 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return i * 3;
}

TEST(OrderedPrefetch, HandsOverEveryResultInOrderWhateverTheNumberOfThreads) {
  // No thread at all is what is left when none can be started.
  for (const unsigned threads : {0u, 1u, 6u}) {
    OrderedPrefetch<std::size_t> prefetch(500, slowOnSomeIndices, threads, 3);

    for (std::size_t i = 0; i < 500; ++i) {
      ASSERT_EQ(prefetch.take(), i * 3) << threads << " threads";
    }
  }
}

TEST(OrderedPrefetch, NeverRunsMoreThanAheadResultsPastTheLastTake) {
  std::atomic<std::size_t> started = 0;
  OrderedPrefetch<std::size_t> prefetch(
      100,
      [&](std::size_t i) {
        ++started;
        return i;
      },
      4, 5);

  EXPECT_EQ(prefetch.take(), 0u);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // Index 0 was taken, so indices 1 to 5 may have started, and no more.
  EXPECT_LE(started.load(), 6u);
}

TEST(OrderedPrefetch, RethrowsAFailureAtItsIndexAndStopsCleanlyAfterIt) {
  OrderedPrefetch<int> prefetch(
      50,
      [](std::size_t i) {
        if (i == 4) {
          throw std::runtime_error("index 4");
        }
        return static_cast<int>(i);
      },
      3, 4);

  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(prefetch.take(), i);
  }
  EXPECT_THROW(static_cast<void>(prefetch.take()), std::runtime_error);
  // The destructor stops the threads that still wait for room.
}

// A process held to fewer cores than the machine has, as a container or taskset holds it,
// starts a thread per core it may use.
TEST(PrefetchThreads, AreAsManyAsTheCoresTheProcessMayRunOn) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  std::size_t first = 0;
  while (!CPU_ISSET(first, &before)) {
    ++first;
  }
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  const unsigned onOne = prefetchThreads(8);
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);

  EXPECT_EQ(onOne, 1u);
  EXPECT_EQ(prefetchThreads(8), std::min(8u, static_cast<unsigned>(CPU_COUNT(&before))));
  EXPECT_EQ(prefetchThreads(1), 1u);
}

}  // namespace
}  // namespace zelmora::test
