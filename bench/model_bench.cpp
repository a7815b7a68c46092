// Opening and listing cost of the file model, against a plain sequential read of the file.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "model/object_walk.h"
#include "model/value_blocks.h"
#include "tests/support/cache_builder.h"

namespace zelmora {
namespace {

struct BenchFile {
  const char* label;
  int parts;
  int objectsPerPart;
  std::string path;
};

std::vector<BenchFile>& files() {
  static std::vector<BenchFile> files = [] {
    const auto folder = std::filesystem::temp_directory_path() / "zelmora-bench";
    std::filesystem::create_directories(folder);
    std::vector<BenchFile> made = {{"typical 200x50", 200, 50, ""},
                                   {"largest 2999x1000", 2999, 1000, ""}};
    for (BenchFile& file : made) {
      file.path = (folder / (std::to_string(file.parts) + "x" +
                             std::to_string(file.objectsPerPart) + ".bin"))
                      .string();
      testing::writeUniformCache(file.path, file.parts, file.objectsPerPart);
    }
    return made;
  }();
  return files;
}

// A plain sequential read of the whole file in 1 MiB chunks: the floor for any walk of it.
std::int64_t readSequentially(const std::string& path) {
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  std::vector<char> chunk(1 << 20);
  std::int64_t total = 0;
  for (ssize_t got; (got = ::read(descriptor, chunk.data(), chunk.size())) > 0;) {
    total += got;
  }
  ::close(descriptor);
  return total;
}

void openFlow(const std::string& path) {
  const PartTable table = loadPartTable(path);
  benchmark::DoNotOptimize(countObjects(path, table));
}

void BM_SequentialRead(benchmark::State& state) {
  const BenchFile& file = files()[static_cast<std::size_t>(state.range(0))];
  state.SetLabel(file.label);
  for (auto _ : state) {
    benchmark::DoNotOptimize(readSequentially(file.path));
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
  testing::CacheBuilder builder;
  builder.parts(1, 3000).parts(1, 1);
  const auto path =
      (std::filesystem::temp_directory_path() / "zelmora-bench" / "3000.bin").string();
  {
    std::FILE* out = std::fopen(path.c_str(), "wb");
    const std::string bytes = builder.bytes();
    std::fwrite(bytes.data(), 1, bytes.size(), out);
    std::fclose(out);
  }
  const PartTable table = loadPartTable(path);
  for (auto _ : state) {
    CacheFile file = CacheFile::openRead(path);
    benchmark::DoNotOptimize(readPartValues(file, table.entry(0).valueOffset));
    benchmark::DoNotOptimize(listObjects(file, table, 0));
  }
}

BENCHMARK(BM_SequentialRead)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Open)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ListLargePart)->Unit(benchmark::kMicrosecond);

// Times one function as the best of several runs, for the side-by-side ratio.
template <typename Work>
double bestSeconds(Work&& work, int runs) {
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(
        best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

void printRatios() {
  std::printf(
      "\nOpen (loadPartTable + countObjects) against a sequential read(), page cache warm:\n");
  for (const BenchFile& file : files()) {
    readSequentially(file.path);
    const double read = bestSeconds([&] { readSequentially(file.path); }, 10);
    const double open = bestSeconds([&] { openFlow(file.path); }, 10);
    std::printf("  %-18s read %8.2f ms  open %8.2f ms  ratio %.2fx\n", file.label, read * 1e3,
                open * 1e3, open / read);
  }
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  zelmora::printRatios();
  benchmark::Shutdown();
  return 0;
}
