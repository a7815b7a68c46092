// The Python module on the largest file, side by side in one run with what a user would run
// otherwise, each side its own process: moving every object whose name holds a word by +10 on
// Y with the module (bench/python_move.py) and with a struct script (bench/python_move_peer.py);
// reading the whole file into the module's table (bench/python_read.py) and zelmora-cli export
// to /dev/null; and the table's peak memory against the bytes of its arrays.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/cache_builder.h"

namespace zelmora {
namespace {

constexpr const char* kWord = "tree";
constexpr int kRuns = 3;

// Runs the command to its end with stdout into output and returns its wall time.
double run(std::vector<std::string> words, const std::string& output = "/dev/null") {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + words[0]);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(words[0] + " " + words[1] + " failed");
  }
  return seconds;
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
  const std::string copy = (f.folder / name).string();
  std::filesystem::copy_file(f.cache, copy, std::filesystem::copy_options::overwrite_existing);
  const int descriptor = ::open(copy.c_str(), O_RDONLY | O_CLOEXEC);
  const bool flushed = descriptor >= 0 && ::fsync(descriptor) == 0;
  if (descriptor >= 0) {
    ::close(descriptor);
  }
  if (!flushed) {
    throw std::runtime_error("cannot flush " + copy);
  }
  return copy;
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
