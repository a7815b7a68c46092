// Checks the round trip of shown value texts for every one of the 2^32 float bit patterns, on
// every core, and prints how many failed and how long it took.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/text/value_text_round_trip.h"

namespace {

constexpr std::uint64_t kPatternCount = std::uint64_t{1} << 32;
// 2^32 / 2^20 gives 4096 whole chunks, so no chunk runs past the last pattern.
constexpr std::uint64_t kChunk = std::uint64_t{1} << 20;

struct Tally {
  std::atomic<std::uint64_t> nextChunk{0};
  std::atomic<std::uint64_t> failures{0};
  // Starts one past the last pattern, so the first failure found is always lower.
  std::atomic<std::uint64_t> firstFailure{kPatternCount};
};

void checkChunks(Tally& tally) {
  for (;;) {
    // Each call gets a different chunk, which is all the sharing out the threads need.
    const std::uint64_t begin = tally.nextChunk.fetch_add(kChunk);
    if (begin >= kPatternCount) {
      return;
    }
    std::uint64_t failures = 0;
    // A 32-bit counter would wrap to 0 in the last chunk and never reach its end at 2^32.
    for (std::uint64_t pattern = begin; pattern < begin + kChunk; ++pattern) {
      if (!zelmora::test::roundTrips(static_cast<std::uint32_t>(pattern))) {
        ++failures;
        std::uint64_t first = tally.firstFailure.load();
        // A failed exchange loads the current value into first, so the loop ends once pattern is
        // stored or a lower one is already there.
        while (pattern < first && !tally.firstFailure.compare_exchange_weak(first, pattern)) {
        }
      }
    }
    tally.failures += failures;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // It takes no arguments; --help says what it does, anything else is refused.
  if (argc > 1) {
    const bool help = std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h";
    std::fputs(
        "usage: value-text-exhaustive\nChecks on all cores that every float32 bit pattern's value "
        "text reads back to the same bits.\n",
        help ? stdout : stderr);
    return help ? 0 : 2;
  }
  // hardware_concurrency may return 0 when it cannot tell.
  const unsigned threadCount = std::max(1U, std::thread::hardware_concurrency());
  const auto start = std::chrono::steady_clock::now();
  Tally tally;
  {
    // The jthreads join when this block ends, so the time and the tally below are read after the
    // last chunk.
    std::vector<std::jthread> threads;
    for (unsigned i = 0; i < threadCount; ++i) {
      threads.emplace_back(checkChunks, std::ref(tally));
    }
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  std::printf("%" PRIu64 " bit patterns checked on %u threads in %.1f s: %" PRIu64 " failed\n",
              kPatternCount, threadCount, elapsed.count(), tally.failures.load());
  if (tally.failures != 0) {
    std::printf("first failure: %08" PRIx64 "\n", tally.firstFailure.load());
    return 1;
  }
  return 0;
}
