// The Python module on the largest file, side by side in one run with what a user would run
// otherwise, each side its own process: moving every object whose name holds a word by +10 on
// Y with the module (bench/python_move.py) and with a struct script (bench/python_move_peer.py);
// reading the whole file into the module's table (bench/python_read.py) and zelmora-cli export
// to /dev/null; and the table's peak memory against the bytes of its arrays.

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
#include "tests/support/cache_builder.h"

namespace zelmora {
namespace {

constexpr const char* kWord = "tree";
constexpr int kRuns = 3;

double run(std::vector<std::string> words, const std::string& output = "/dev/null") {
  return bench::runProcess(std::move(words), output).seconds;
}

// The best of kRuns runs of make() then the command it returns, make() not timed.
template <typename Make>
double best(Make&& make) {
  double fastest = 1e9;
  for (int i = 0; i < kRuns; ++i) {
    fastest = std::min(fastest, run(make()));
  }
  return fastest;
}

struct Files {
  std::filesystem::path folder;
  std::string cache;
};

// 2999 parts of 1000 objects; every tenth object's name holds the word.
Files makeFiles() {
  Files f;
  f.folder = std::filesystem::temp_directory_path() / "zelmora-python-bench";
  std::filesystem::create_directories(f.folder);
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
  using zelmora::best;
  const std::string python = ZELMORA_PYTHON;
  const std::string scripts = std::string(ZELMORA_BENCH_DIR) + "/";
  setenv("PYTHONPATH", ZELMORA_PYTHON_PATH, 1);
  setenv("PYTHONNOUSERSITE", "1", 1);
  const zelmora::Files f = zelmora::makeFiles();

  const double module = best([&] {
    return std::vector<std::string>{python, scripts + "python_move.py", freshCopy(f, "module.bin"),
                                    zelmora::kWord};
  });
  const double peer = best([&] {
    return std::vector<std::string>{python, scripts + "python_move_peer.py",
                                    freshCopy(f, "peer.bin"), zelmora::kWord};
  });
  const double exported = best([&] {
    return std::vector<std::string>{ZELMORA_CLI, "export", f.cache, "-o", "/dev/null"};
  });
  const std::string report = (f.folder / "read.txt").string();
  double readProcess = 1e9;
  double readSeconds = 1e9;
  double arrayBytes = 0;
  double peakGrowth = 0;
  long rows = 0;
  for (int i = 0; i < zelmora::kRuns; ++i) {
    readProcess =
        std::min(readProcess, zelmora::run({python, scripts + "python_read.py", f.cache}, report));
    std::ifstream in(report);
    double seconds = 0;
    in >> seconds >> arrayBytes >> peakGrowth >> rows;
    readSeconds = std::min(readSeconds, seconds);
  }

  std::printf("Largest file (2999 parts x 1000 objects), each side a process, best of %d:\n",
              zelmora::kRuns);
  std::printf("  move names *%s* by +10 on Y  module %6.2f s  struct script %6.2f s  ratio %.1fx\n",
              zelmora::kWord, module, peer, peer / module);
  std::printf(
      "  read every object            module %6.2f s (table %.2f s)  zelmora-cli export "
      "%6.2f s  ratio %.2fx\n",
      readProcess, readSeconds, exported, exported / readProcess);
  std::printf("  table of %ld rows: arrays %.1f MiB, peak memory grew %.1f MiB  ratio %.2fx\n",
              rows, arrayBytes / (1 << 20), peakGrowth / (1 << 20), peakGrowth / arrayBytes);
  std::filesystem::remove_all(f.folder);
  return 0;
}
