// The Python module on the largest file, side by side in one run with what a user would run
// otherwise, each side its own process: moving every object whose name holds a word by +10 on
// Y with the module (bench/python_move.py) and with a struct script (bench/python_move_peer.py);
// reading the whole file into the module's table (bench/python_read.py) and zelmora-cli export
// to /dev/null; and the table's peak memory against the bytes of its arrays.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/support/process_run.h"
#include "bench/support/ratio.h"
#include "bench/support/scratch_folder.h"
#include "tests/support/cache_builder.h"

namespace zelmora {
namespace {

constexpr const char* kWord = "tree";
constexpr int kRuns = 3;

double run(std::vector<std::string> words, const std::string& output = "/dev/null") {
  return bench::runProcess(std::move(words), output).seconds;
}

// What python_read.py reports: the table's own time, best of the runs, and the memory its last
// run took.
struct TableRead {
  double seconds = 1e9;
  double arrayBytes = 0;
  double peakGrowth = 0;
  long rows = 0;
};

struct Files {
  std::filesystem::path folder;
  std::string cache;
};

// 2999 parts of 1000 objects; every tenth object's name holds the word.
Files makeFiles() {
  Files f;
  f.folder = bench::scratchFolder();
  f.cache = (f.folder / "2999x1000.bin").string();
  test::writeUniformCache(f.cache, 2999, 1000, [](int, test::PartSpec& part) {
    for (std::size_t j = 0; j < part.objects.size(); j += 10) {
      part.objects[j].name = "old " + std::string(kWord) + " " + std::to_string(j);
    }
  });
  return f;
}

// A fresh copy of the cache for each move, flushed to the disk as a user's file is.
std::string freshCopy(const Files& f, const std::string& name) {
  return bench::flushedCopy(f.cache, (f.folder / name).string());
}

}  // namespace
}  // namespace zelmora

int main(int argc, char** argv) {
  // It takes no arguments; --help says what it does, anything else is refused.
  if (argc > 1) {
    const bool help = std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h";
    std::fputs(
        "usage: bench-python\nTimes the Python module against a struct script a user would "
        "write, on the largest file, and prints the ratios.\n",
        help ? stdout : stderr);
    return help ? 0 : 2;
  }
  using zelmora::bench::Cores;
  namespace bench = zelmora::bench;
  const std::string python = ZELMORA_PYTHON;
  const std::string scripts = std::string(ZELMORA_BENCH_DIR) + "/";
  setenv("PYTHONPATH", ZELMORA_PYTHON_PATH, 1);
  setenv("PYTHONNOUSERSITE", "1", 1);
  const zelmora::Files f = zelmora::makeFiles();

  std::printf("Largest file (2999 parts x 1000 objects), each side a process\n");
  bench::measureRatio(
      {.name =
           std::string("move names *") + zelmora::kWord + "* by +10 on Y: struct script / module",
       .numerator = {"struct script",
                     [&] {
                       return zelmora::run({python, scripts + "python_move_peer.py",
                                            freshCopy(f, "peer.bin"), zelmora::kWord});
                     }},
       .denominator = {"module",
                       [&] {
                         return zelmora::run({python, scripts + "python_move.py",
                                              freshCopy(f, "module.bin"), zelmora::kWord});
                       }},
       .target = bench::atLeast(20, Cores::All),
       .runs = zelmora::kRuns});

  const std::string report = (f.folder / "read.txt").string();
  zelmora::TableRead reads[2];
  bench::measureRatio(
      {.name = "read every object: module / zelmora-cli export -o /dev/null",
       .numerator = {"module",
                     [&] {
                       const double seconds =
                           zelmora::run({python, scripts + "python_read.py", f.cache}, report);
                       zelmora::TableRead& best = reads[bench::currentCores() == Cores::Two];
                       std::ifstream in(report);
                       double tableSeconds = 0;
                       in >> tableSeconds >> best.arrayBytes >> best.peakGrowth >> best.rows;
                       best.seconds = std::min(best.seconds, tableSeconds);
                       return seconds;
                     }},
       .denominator = {"export",
                       [&] {
                         return zelmora::run({ZELMORA_CLI, "export", f.cache, "-o", "/dev/null"});
                       }},
       .target = bench::atMost(1, Cores::All),
       .runs = zelmora::kRuns});
  const zelmora::TableRead& all = reads[0];
  const zelmora::TableRead& two = reads[1];
  std::printf("  of the module's process, the table alone %.2f s on all cores, %.2f s on two\n",
              all.seconds, two.seconds);
  std::printf(
      "  table of %ld rows: arrays %.1f MiB, peak memory grew %.1f MiB on all cores (%.2fx), "
      "%.1f MiB on two (%.2fx)\n",
      all.rows, all.arrayBytes / (1 << 20), all.peakGrowth / (1 << 20),
      all.peakGrowth / all.arrayBytes, two.peakGrowth / (1 << 20), two.peakGrowth / two.arrayBytes);
  bench::noteRatio("the table's growth of peak memory / its arrays",
                   all.peakGrowth / all.arrayBytes, two.peakGrowth / two.arrayBytes,
                   bench::atMost(1.5, Cores::All));
  bench::printRatioSummary();
  std::filesystem::remove_all(f.folder);
  return 0;
}
