#include "batch/ordered_prefetch.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <optional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>

#include "batch/apply/edit_blocks.h"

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

TEST(InOrderBlocks, CutsEachBlockOnceInOrderAndHandsThemOverInOrder) {
  // No reading thread at all cuts and splits each block as it is taken.
  for (const ReadingThreads threads :
       {ReadingThreads{.most = 6, .aheadEach = 2}, kNoReadingThreads}) {
    std::atomic<int> cutting = 0;
    std::atomic<int> cuts = 0;
    bool overlapped = false;  // written by one cutting thread at a time
    InOrderBlocks<int, int> blocks(
        threads,
        [&]() -> std::optional<int> {
          overlapped = overlapped || cutting.fetch_add(1) != 0;
          const int cut = cuts++;
          cutting.fetch_sub(1);
          return cut < 500 ? std::optional(cut) : std::nullopt;
        },
        [](std::optional<int> block) {
          if (block) {
            static_cast<void>(slowOnSomeIndices(static_cast<std::size_t>(*block)));
          }
          return block ? *block * 3 : -1;
        });

    for (int i = 0; i < 500; ++i) {
      ASSERT_EQ(blocks.take(), i * 3) << threads.most << " threads";
    }
    EXPECT_EQ(blocks.take(), -1);
    EXPECT_EQ(blocks.take(), -1);
    // The cutting thread stops at the end; cutting as blocks are taken asks for each block.
    EXPECT_EQ(cuts.load(), threads.most == 0 ? 502 : 501);
    EXPECT_FALSE(overlapped);
  }
}

TEST(InOrderBlocks, RethrowsAFailedCutInItsPlace) {
  int cuts = 0;
  InOrderBlocks<int, int> blocks(
      {.most = 3, .aheadEach = 2},
      [&]() -> std::optional<int> {
        if (cuts == 7) {
          throw std::runtime_error("block 7");
        }
        return cuts++;
      },
      [](std::optional<int> block) { return block.value_or(-1); });

  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(blocks.take(), i);
  }
  EXPECT_THROW(static_cast<void>(blocks.take()), std::runtime_error);
}

// Reads of any size and cuts of any length hand over the input as it is, each block where the
// input has it.
TEST(EditInput, HandsOverTheWholeInputWhateverTheReadsAndCuts) {
  std::mt19937 random(7);
  std::string source(3'000'000, '\0');
  for (char& c : source) {
    c = static_cast<char>(random());
  }
  std::istringstream in(source);
  EditInput input(in);
  std::string handedOver;
  while (!input.exhausted() || !input.bytes().empty()) {
    if (random() % 2 == 0) {
      input.fillTo(random() % 400'000);
    } else {
      static_cast<void>(input.fill(random() % 300'000));
    }
    EXPECT_EQ(input.offset(), static_cast<std::int64_t>(handedOver.size()));
    std::vector<char> block = input.cut(random() % (input.bytes().size() + 1));
    handedOver.append(block.data(), block.size());
    input.recycle(std::move(block));
  }
  EXPECT_TRUE(handedOver == source) << handedOver.size();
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
