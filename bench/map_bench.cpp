// The map of the largest file that opens, drawn to a PNG, against a find pass without a match
// over the same file: both whole commands as zelmora-cli runs them, open included.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "cli/cli_app.h"

namespace zelmora {
namespace {

const std::string& largestFile() {
  static const std::string path = bench::uniformCacheFile(2999, 1000);
  return path;
}

std::string picturePath() {
  return (bench::scratchFolder() / "map.png").string();
}

void runCommand(const std::vector<std::string>& words) {
  std::vector<const char*> argv = {"zelmora-cli"};
  for (const std::string& word : words) {
    argv.push_back(word.c_str());
  }
  std::ostringstream out;
  std::ostringstream err;
  if (cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err) != 0) {
    std::fprintf(stderr, "the benchmark's command failed: %s\n", err.str().c_str());
    std::abort();
  }
}

// Every generated coordinate is at least 0, so a box around -5 never matches.
void findPass() {
  runCommand({"find", largestFile(), "-5", "0", "0", "0"});
}

void mapToPng() {
  runCommand({"map", largestFile(), "-o", picturePath()});
}

void BM_FindPassWithoutMatch(benchmark::State& state) {
  largestFile();
  for (auto _ : state) {
    findPass();
  }
}

void BM_MapToPng(benchmark::State& state) {
  for (auto _ : state) {
    mapToPng();
  }
}

BENCHMARK(BM_FindPassWithoutMatch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapToPng)->Unit(benchmark::kMillisecond);

void printRatio() {
  findPass();
  std::printf(
      "\nMap of 2999 x 1000 objects to a 1600x1200 PNG against a find pass without a match, "
      "page cache warm\n");
  bench::measureRatio({.name = "map / find pass",
                       .numerator = {"map", bench::timed(mapToPng)},
                       .denominator = {"find", bench::timed(findPass)},
                       .target = bench::atMost(15),
                       .runs = 10});
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  return zelmora::bench::runBenchmarks(argc, argv, zelmora::printRatio);
}
