// Opening and listing cost of the file model, against a plain sequential read of the file.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "bench/support/bench_support.h"

namespace zelmora {
namespace {

struct BenchFile {
  const char* label;
  int parts;
  int objectsPerPart;
  std::string path;
};

// The files are generated on the first call, inside whichever caller comes first but before its
// timed loop, and the static then hands the same two paths to later callers.
std::vector<BenchFile>& files() {
  static std::vector<BenchFile> files = [] {
    std::vector<BenchFile> made = {{"typical 200x50", 200, 50, ""},
                                   {"largest 2999x1000", 2999, 1000, ""}};
    for (BenchFile& file : made) {
      file.path = bench::uniformCacheFile(file.parts, file.objectsPerPart);
    }
    return made;
  }();
  return files;
}

void openFlow(const std::string& path) {
  // DoNotOptimize makes the result count as used, so the compiler cannot drop the work being
  // timed.
  benchmark::DoNotOptimize(openFile(path));
}

void BM_SequentialRead(benchmark::State& state) {
  const BenchFile& file = files()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(file.label);
  for (auto _ : state) {
    benchmark::DoNotOptimize(bench::readSequentially(file.path));
  }
}

void BM_Open(benchmark::State& state) {
  const BenchFile& file = files()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(file.label);
  for (auto _ : state) {
    openFlow(file.path);
  }
}

void BM_ListLargePart(benchmark::State& state) {
  // File and table are made before the loop, so the figure holds selectPart alone.
  const std::string path = bench::uniformCacheFile(1, 3000);
  const PartTable table = loadPartTable(path);
  for (auto _ : state) {
    benchmark::DoNotOptimize(selectPart(path, table, 0));
  }
}

// DenseRange(0, 1) runs the benchmark once with 0 and once with 1, the indexes into files(); a
// third file there needs a wider range here and on the next line.
BENCHMARK(BM_SequentialRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLargePart)->Unit(benchmark::kMicrosecond);

void printRatios() {
  std::printf(
      "\nOpen (loadPartTable + countObjects) against a sequential read(), page cache warm\n");
  for (const BenchFile& file : files()) {
    // An untimed read first, so that the pages are in the cache before either side is timed.
    bench::readSequentially(file.path);
    // Only the 2999-part file carries a target, at most 1.5x on two cores, the default of atMost.
    // The other gets nullopt and prints no verdict.
    const bool largest = file.parts == 2999;
    bench::measureRatio(
        {.name = std::string("open / read() of the ") + file.label + " file",
         .numerator = {"open", bench::timed([&] { openFlow(file.path); })},
         .denominator = {"read()", bench::timed([&] { bench::readSequentially(file.path); })},
         .target = largest ? std::optional(bench::atMost(1.5)) : std::nullopt,
         .runs = 10});
  }
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  return zelmora::bench::runBenchmarks(argc, argv, zelmora::printRatios);
}
