// diff of the largest file against a copy with scattered value changes and inserted objects,
// against opening both files as the parts command does; and diff of 300 parts against a copy
// with each part's objects reversed, against the same diff of identical files and against
// opening both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <vector>

#include "actions/open_file.h"
#include "bench/support/bench_support.h"
#include "cli/cli_app.h"
#include "model/format.h"
#include "tests/support/cache_builder.h"

namespace zelmora {
namespace {

constexpr int kParts = 2999;
constexpr int kObjects = 1000;
constexpr int kValueChanges = 1000;
constexpr int kInsertedObjects = 10;
// One part in this many gets an inserted object: 10 of the 2999.
constexpr int kInsertEvery = kParts / kInsertedObjects + 1;

struct Change {
  int part;
  int object;
  int slot;
  auto operator<=>(const Change&) const = default;
};

// The old file and the edited copy, written once per run.
struct FilePair {
  std::string oldPath;
  std::string newPath;
};

// As many parts as a reordered file has in the measured case, each of distinct object names.
constexpr int kReorderedParts = 300;

// The 300-part file and a copy with each part's objects in reverse order.
const FilePair& reorderedFiles() {
  static const FilePair pair = [] {
    FilePair made;
    made.oldPath = bench::uniformCacheFile(kReorderedParts, kObjects);
    made.newPath = (bench::scratchFolder() / "diff-reversed.bin").string();
    test::writeUniformCache(made.newPath, kReorderedParts, kObjects, [](int, test::PartSpec& part) {
      std::reverse(part.objects.begin(), part.objects.end());
    });
    return made;
  }();
  return pair;
}

const FilePair& files() {
  static const FilePair pair = [] {
    // Scattered over the file by a fixed linear congruential sequence, so every run compares the
    // same files.
    std::set<Change> changes;
    std::uint64_t state = 12345;
    const auto next = [&state](int bound) {
      state = state * 6364136223846793005u + 1442695040888963407u;
      return static_cast<int>((state >> 33) % static_cast<std::uint64_t>(bound));
    };
    while (changes.size() < kValueChanges) {
      changes.insert({next(kParts), next(kObjects), next(format::kObjectValueCount)});
    }
    FilePair made;
    made.oldPath = bench::uniformCacheFile(kParts, kObjects);
    made.newPath = (bench::scratchFolder() / "diff-edited.bin").string();
    test::writeUniformCache(made.newPath, kParts, kObjects, [&](int k, test::PartSpec& part) {
      for (auto it = changes.lower_bound({k, 0, 0}); it != changes.end() && it->part == k; ++it) {
        const Change& change = *it;
        part.objects[static_cast<std::size_t>(change.object)]
            .values[static_cast<std::size_t>(change.slot)] += 0.5f;
      }
      if (k % kInsertEvery == 7) {
        test::ObjectSpec inserted{.name = "inserted " + std::to_string(k)};
        inserted.values.fill(1.0f);
        part.objects.insert(part.objects.begin() + kObjects / 2, inserted);
      }
    });
    return made;
  }();
  return pair;
}

class DiscardBuffer : public std::streambuf {
 protected:
  int overflow(int c) override { return c; }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void openPair(const FilePair& pair) {
  benchmark::DoNotOptimize(openFile(pair.oldPath));
  benchmark::DoNotOptimize(openFile(pair.newPath));
}

void openBoth() {
  openPair(files());
}

// zelmora-cli diff --json OLD NEW, output discarded; the exit status, 1 when they differ.
int diffPaths(const std::string& oldPath, const std::string& newPath) {
  DiscardBuffer discard;
  std::ostream out(&discard);
  std::ostream err(&discard);
  const char* argv[] = {"zelmora-cli", "diff", "--json", oldPath.c_str(), newPath.c_str()};
  return cli::runCli(5, argv, out, err);
}

int diffBoth() {
  return diffPaths(files().oldPath, files().newPath);
}

void BM_OpenBoth(benchmark::State& state) {
  for (auto _ : state) {
    openBoth();
  }
}

void BM_Diff(benchmark::State& state) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(diffBoth());
  }
}

BENCHMARK(BM_OpenBoth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Diff)->Unit(benchmark::kMillisecond);

void printRatio() {
  if (diffBoth() != 1) {
    std::printf("\ndiff did not find the differences of the edited copy\n");
    return;
  }
  std::printf(
      "\ndiff --json of %dx%d against a copy with %d value changes and %d inserted objects,\n"
      "against opening both files (the parts command), page cache warm\n",
      kParts, kObjects, kValueChanges, kInsertedObjects);
  bench::measureRatio({.name = "diff / open both",
                       .numerator = {"diff", bench::timed([] { diffBoth(); })},
                       .denominator = {"open both", bench::timed(openBoth)},
                       .target = bench::atMost(3),
                       .runs = 5});

  const FilePair& reordered = reorderedFiles();
  if (diffPaths(reordered.oldPath, reordered.newPath) != 1) {
    std::printf("\ndiff did not find the reversed objects\n");
    return;
  }
  std::printf(
      "\ndiff --json of %dx%d against a copy with each part's objects reversed (every object\n"
      "moved), against opening both and against the file itself, page cache warm\n",
      kReorderedParts, kObjects);
  const auto reversed =
      bench::timed([&] { static_cast<void>(diffPaths(reordered.oldPath, reordered.newPath)); });
  bench::measureRatio({.name = "diff reversed / open both",
                       .numerator = {"reversed", reversed},
                       .denominator = {"open both", bench::timed([&] { openPair(reordered); })},
                       .target = bench::atMost(3),
                       .runs = 5});
  bench::measureRatio({.name = "diff reversed / identical",
                       .numerator = {"reversed", reversed},
                       .denominator = {"identical", bench::timed([&] {
                                         static_cast<void>(
                                             diffPaths(reordered.oldPath, reordered.oldPath));
                                       })},
                       .runs = 5});
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  // Written before the first timing, so no benchmark counts the writing.
  zelmora::files();
  zelmora::reorderedFiles();
  return zelmora::bench::runBenchmarks(argc, argv, zelmora::printRatio);
}
