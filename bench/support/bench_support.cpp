/*
 * Runs a benchmark program from start to end and supplies the generated file and the plain read it
 * compares against. The scratch folder is removed last, because both the registered benchmarks and
 * printRatios read files from it.
 */
#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "tests/support/cache_builder.h"

namespace zelmora::bench {

int runBenchmarks(int argc, char** argv, const std::function<void()>& printRatios) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  printRatios();
  printRatioSummary();
  benchmark::Shutdown();
  std::filesystem::remove_all(scratchFolder());
  return 0;
}

std::string uniformCacheFile(int parts, int objectsPerPart) {
  const std::string path =
      (scratchFolder() / (std::to_string(parts) + "x" + std::to_string(objectsPerPart) + ".bin"))
          .string();
  test::writeUniformCache(path, parts, objectsPerPart);
  return path;
}

std::int64_t readSequentially(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> chunk(1 << 20);
  std::int64_t total = 0;
  // read returns 0 at the end of the file and -1 on an error, and either ends the loop.
  for (ssize_t got; (got = ::read(descriptor, chunk.data(), chunk.size())) > 0;) {
    total += got;
  }
  ::close(descriptor);
  return total;
}

}  // namespace zelmora::bench
