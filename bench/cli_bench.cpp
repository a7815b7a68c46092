// zelmora-cli dump in its two forms on the largest file that opens, written to /dev/null the
// way the tool writes stdout, and the ratio of the JSON form to the text form.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <ostream>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "cli/cli_app.h"
#include "cli/standard_output.h"

namespace zelmora {
namespace {

constexpr int kParts = 2999;
constexpr int kObjects = 1000;

const std::string& largestFile() {
  static const std::string path = bench::uniformCacheFile(kParts, kObjects);
  return path;
}

// One run of zelmora-cli dump [--json] FILE > /dev/null, in this process.
void dump(bool json) {
  const int descriptor = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  cli::DescriptorOutput output(descriptor);
  std::ostream out(&output);
  std::vector<const char*> argv = {"zelmora-cli", "dump"};
  if (json) {
    argv.push_back("--json");
  }
  argv.push_back(largestFile().c_str());
  const int status = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, std::cerr);
  ::close(descriptor);
  if (status != 0) {
    std::fprintf(stderr, "dump%s failed with %d\n", json ? " --json" : "", status);
  }
}

void BM_Dump(benchmark::State& state) {
  const bool json = state.range(0) == 1;
  state.SetLabel(json ? "dump --json 2999x1000" : "dump 2999x1000");
  for (auto _ : state) {
    dump(json);
  }
}
BENCHMARK(BM_Dump)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

void printRatio() {
  std::printf("\ndump of %dx%d to /dev/null, in this process\n", kParts, kObjects);
  bench::measureRatio({.name = "dump --json / dump",
                       .numerator = {"json", bench::timed([] { dump(true); })},
                       .denominator = {"text", bench::timed([] { dump(false); })},
                       .target = bench::atMost(2),
                       .runs = 3});
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  return zelmora::bench::runBenchmarks(argc, argv, zelmora::printRatio);
}
