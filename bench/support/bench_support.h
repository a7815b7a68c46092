// What the benchmarks share: their generated files, the sequential-read floor they are compared
// with, and the best-of-runs timing behind the printed ratios.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace zelmora::bench {

// Runs the registered benchmarks, then printRatios, which prints the figures measured side by
// side in one run, then removes the scratch folder. The whole of a benchmark program's main
// after its own set-up.
int runBenchmarks(int argc, char** argv, const std::function<void()>& printRatios);

// A folder of this process's own in the temporary folder, so benchmarks running at once never
// rewrite each other's files; runBenchmarks removes it.
[[nodiscard]] std::filesystem::path scratchFolder();

// A uniform cache file of parts × objectsPerPart in the scratch folder, written once per run.
[[nodiscard]] std::string uniformCacheFile(int parts, int objectsPerPart);

// A plain sequential read() of the whole file in 1 MiB chunks: the floor for any walk of it.
std::int64_t readSequentially(const std::string& path);

// The best time of several runs of work, in seconds.
template <typename Work>
[[nodiscard]] double bestSeconds(Work&& work, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

}  // namespace zelmora::bench
