// What the Google Benchmark programs share: their generated files, the sequential-read floor
// they are compared with, and the run that ends with the summary of their ratios (ratio.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "bench/support/ratio.h"
#include "bench/support/scratch_folder.h"

namespace zelmora::bench {

// Runs the registered benchmarks, then printRatios, which measures its ratios with
// measureRatio, then prints their summary and removes the scratch folder. The whole of a
// benchmark program's main after its own set-up.
int runBenchmarks(int argc, char** argv, const std::function<void()>& printRatios);

// A uniform cache file of parts × objectsPerPart in the scratch folder, written once per run.
[[nodiscard]] std::string uniformCacheFile(int parts, int objectsPerPart);

// A plain sequential read() of the whole file in 1 MiB chunks: the floor for any walk of it.
std::int64_t readSequentially(const std::string& path);

}  // namespace zelmora::bench
