/*
 * Starts a program, waits for it and reports its wall time and peak memory, and makes flushed
 * copies of files for such programs to work on. Failures are thrown, so a failed run gives no
 * figure.
 */
#include "bench/support/process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>

namespace zelmora::bench {

ProcessRun runProcess(std::vector<std::string> words, const std::string& output) {
  std::vector<char*> argv;
  // argv points into words, which is this function's own copy and must stay unchanged until the
  // spawn.
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The clock covers starting the process as well as its run.
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + words[0]);
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(words[0] + " " + (words.size() > 1 ? words[1] : "") + " failed");
  }
  // Linux gives ru_maxrss in KiB, so 51200 becomes 50 MiB.
  return {seconds, static_cast<double>(usage.ru_maxrss) / 1024.0};
}

std::string flushedCopy(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
  // fsync acts on the file, not on what this descriptor wrote, so opening it for reading is
  // enough.
  const int descriptor = ::open(to.c_str(), O_RDONLY | O_CLOEXEC);
  const bool flushed = descriptor >= 0 && ::fsync(descriptor) == 0;
  if (descriptor >= 0) {
    ::close(descriptor);
  }
  if (!flushed) {
    throw std::runtime_error("cannot flush " + to);
  }
  return to;
}

}  // namespace zelmora::bench
