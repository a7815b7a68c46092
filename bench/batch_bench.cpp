// export and apply on the largest file, against the plain Python scripts a modder would write
// for the same work (bench/export_peer.py, bench/apply_peer.py), each run as its own process;
// and apply of the same edits as JSON, against apply of them as CSV.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/process_run.h"
#include "bench/support/ratio.h"
#include "bench/support/scratch_folder.h"
#include "tests/support/cache_builder.h"

namespace zelmora {
namespace {

using Run = bench::ProcessRun;

Run run(std::vector<std::string> words) {
  return bench::runProcess(std::move(words));
}

struct Files {
  std::filesystem::path folder;
  std::string cache;
  std::string exported;
  std::string edits;      // the export with every object's X raised by one
  std::string jsonEdits;  // the same edits as the JSON export writes them
};

const Files& files() {
  static const Files made = [] {
    Files f;
    f.folder = bench::scratchFolder();
    f.cache = (f.folder / "2999x1000.bin").string();
    f.exported = (f.folder / "export.csv").string();
    f.edits = (f.folder / "edits.csv").string();
    test::writeUniformCache(f.cache, 2999, 1000);
    run({ZELMORA_CLI, "export", f.cache, "-o", f.exported});
    std::ifstream in(f.exported, std::ios::binary);
    std::ofstream out(f.edits, std::ios::binary | std::ios::trunc);
    std::string line;
    std::getline(in, line);
    out << line << '\n';
    while (std::getline(in, line)) {
      std::size_t x = 0;
      for (int c = 0; c < 3; ++c) {
        x = line.find(',', x) + 1;
      }
      const std::size_t end = line.find(',', x);
      float value = 0;
      std::from_chars(line.data() + x, line.data() + end, value);
      char text[32];
      const char* textEnd = std::to_chars(text, text + sizeof text, value + 1.0f).ptr;
      out << line.substr(0, x) << std::string_view(text, textEnd) << line.substr(end) << '\n';
    }
    out.close();
    // The JSON export of a copy the CSV edits were applied to holds the same changes.
    f.jsonEdits = (f.folder / "edits.json").string();
    const std::string edited = (f.folder / "edited.bin").string();
    std::filesystem::copy_file(f.cache, edited, std::filesystem::copy_options::overwrite_existing);
    run({ZELMORA_CLI, "apply", edited, f.edits});
    run({ZELMORA_CLI, "export", edited, "--format", "json", "-o", f.jsonEdits});
    std::filesystem::remove(edited);
    return f;
  }();
  return made;
}

// A fresh copy of the cache for each apply, so every run changes every X; flushed to the disk,
// as a user's file is, so that neither side pays for writing the copy back.
std::string freshCopy(const std::string& name) {
  return bench::flushedCopy(files().cache, (files().folder / name).string());
}

void BM_ExportCli(benchmark::State& state) {
  const std::string out = (files().folder / "out.csv").string();
  for (auto _ : state) {
    run({ZELMORA_CLI, "export", files().cache, "-o", out});
  }
}

void BM_ApplyCli(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string copy = freshCopy("apply.bin");
    state.ResumeTiming();
    run({ZELMORA_CLI, "apply", copy, files().edits});
  }
}

void BM_ApplyJsonCli(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const std::string copy = freshCopy("apply.bin");
    state.ResumeTiming();
    run({ZELMORA_CLI, "apply", copy, files().jsonEdits});
  }
}

BENCHMARK(BM_ExportCli)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ApplyCli)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ApplyJsonCli)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The peak resident memory of zelmora-cli's runs, on all cores and on two.
struct Peaks {
  double all = 0;
  double two = 0;
  void note(const Run& ran) {
    double& peak = bench::currentCores() == bench::Cores::Two ? two : all;
    peak = std::max(peak, ran.peakMiB);
  }
};

void printPeaks(const Peaks& peaks) {
  std::printf("  zelmora-cli's peak memory %.1f MiB on all cores, %.1f MiB on two\n", peaks.all,
              peaks.two);
}

void printRatios() {
  const std::string script = ZELMORA_BENCH_DIR;
  const std::string out = (files().folder / "out.csv").string();
  const std::string peerOut = (files().folder / "peer.csv").string();
  std::printf("\nLargest file (2999 parts x 1000 objects), each side a process, page cache warm\n");
  Peaks exportPeaks;
  bench::measureRatio(
      {.name = "export to CSV: Python peer / zelmora-cli",
       .numerator =
           {"Python",
            [&] {
              return run({"python3", script + "/export_peer.py", files().cache, peerOut}).seconds;
            }},
       .denominator = {"zelmora-cli",
                       [&] {
                         const Run ran = run({ZELMORA_CLI, "export", files().cache, "-o", out});
                         exportPeaks.note(ran);
                         return ran.seconds;
                       }},
       .target = bench::atLeast(10),
       .runs = 3});
  printPeaks(exportPeaks);
  Peaks csvPeaks;
  const auto applyCsv = [&] {
    const Run ran = run({ZELMORA_CLI, "apply", freshCopy("apply.bin"), files().edits});
    csvPeaks.note(ran);
    return ran.seconds;
  };
  bench::measureRatio({.name = "apply every X from CSV: Python peer / zelmora-cli",
                       .numerator = {"Python",
                                     [&] {
                                       return run({"python3", script + "/apply_peer.py",
                                                   freshCopy("peer.bin"), files().edits})
                                           .seconds;
                                     }},
                       .denominator = {"zelmora-cli", applyCsv},
                       .target = bench::atLeast(10),
                       .runs = 3});
  printPeaks(csvPeaks);
  Peaks jsonPeaks;
  bench::measureRatio({.name = "apply every X: from JSON / from CSV",
                       .numerator = {"JSON",
                                     [&] {
                                       const Run ran =
                                           run({ZELMORA_CLI, "apply", freshCopy("apply-json.bin"),
                                                files().jsonEdits});
                                       jsonPeaks.note(ran);
                                       return ran.seconds;
                                     }},
                       .denominator = {"CSV", applyCsv},
                       .target = bench::atMost(3, bench::Cores::All),
                       .runs = 3});
  printPeaks(jsonPeaks);
  std::filesystem::remove_all(files().folder);
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  zelmora::printRatios();
  zelmora::bench::printRatioSummary();
  benchmark::Shutdown();
  return 0;
}
