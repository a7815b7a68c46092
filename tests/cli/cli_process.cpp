/*
 * Runs the command line on given arguments and returns its exit status with the text it wrote. One
 * way spawns the built program, points its descriptors 1 and 2 where the case wants them, waits,
 * and only then reads the files back. The other calls the same entry point in this process, with
 * string streams and a caller's file system. Both lay out their arguments through argvOf.
 */
#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <stdexcept>

#include "cli/cli_app.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// The pointers lead into the strings of words, so words must outlive the result and stay unchanged
// while it is used.
std::vector<char*> argvOf(std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  return argv;
}

// SIGPIPE ignored while it lives, so that a child started meanwhile inherits that.
class IgnoredSigpipe {
 public:
  // The disposition belongs to the whole process and, when it is to ignore, survives exec; the
  // former one is kept for the destructor to put back.
  IgnoredSigpipe() { ::sigaction(SIGPIPE, &kIgnore, &m_before); }
  ~IgnoredSigpipe() { ::sigaction(SIGPIPE, &m_before, nullptr); }
  IgnoredSigpipe(const IgnoredSigpipe&) = delete;
  IgnoredSigpipe& operator=(const IgnoredSigpipe&) = delete;

 private:
  static inline const struct sigaction kIgnore = [] {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    return action;
  }();
  struct sigaction m_before {};
};

}  // namespace

nlohmann::json CliResult::json() const {
  nlohmann::json document = nlohmann::json::parse(out, nullptr, false);
  // Parsing is told not to throw, so bad output arrives as a discarded value; the check is
  // non-fatal and the caller still gets that value.
  EXPECT_FALSE(document.is_discarded()) << "stdout is no JSON document: " << out;
  return document;
}

CliResult runCli(const std::vector<std::string>& arguments, Stdout stdoutKind) {
  const TempDir folder;
  const std::string outPath = (folder.path() / "stdout").string();
  const std::string errPath = (folder.path() / "stderr").string();

  std::vector<std::string> words = {ZELMORA_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv = argvOf(words);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // -1 means no pipe was made, which the cleanup after the spawn relies on.
  std::array<int, 2> pipeEnds{-1, -1};
  switch (stdoutKind) {
    case Stdout::File:
      posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
      break;
    case Stdout::Full:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Stdout::Closed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Stdout::BrokenPipe:
      if (::pipe2(pipeEnds.data(), O_CLOEXEC) != 0) {
        throw std::runtime_error("no pipe");
      }
      // The duplicate on descriptor 1 stays open across exec, while the pipe's own descriptors are
      // close-on-exec. With the reading end closed here, no reader is left and writes fail with
      // EPIPE.
      posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
      ::close(pipeEnds[0]);
      break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  int spawned = 0;
  {
    const IgnoredSigpipe ignored;
    spawned = posix_spawn(&pid, ZELMORA_CLI, &actions, nullptr, argv.data(), environ);
  }
  posix_spawn_file_actions_destroy(&actions);
  if (pipeEnds[1] != -1) {
    ::close(pipeEnds[1]);
  }
  if (spawned != 0) {
    // posix_spawn returns its error number, and this check comes after the cleanup so that a
    // failed start leaks neither the actions nor the pipe.
    throw std::runtime_error("cannot start " ZELMORA_CLI);
  }
  int wait = 0;
  if (waitpid(pid, &wait, 0) != pid) {
    throw std::runtime_error("lost the zelmora-cli process");
  }
  CliResult result;
  result.status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  // The other kinds never create this file, so out stays empty for them.
  if (stdoutKind == Stdout::File) {
    result.out = readWholeFile(outPath);
  }
  result.err = readWholeFile(errPath);
  return result;
}

CliResult runCliHere(const std::vector<std::string>& arguments, FileSystem& files) {
  std::vector<std::string> words = {"zelmora-cli"};
  words.insert(words.end(), arguments.begin(), arguments.end());
  const std::vector<char*> argv = argvOf(words);
  std::ostringstream out;
  std::ostringstream err;
  CliResult result;
  // The count leaves out the closing null: one argument gives a count of 2 and an argv of 3
  // pointers.
  result.status = cli::runCli(static_cast<int>(words.size()), argv.data(), out, err, files);
  result.out = out.str();
  result.err = err.str();
  return result;
}

}  // namespace zelmora::test
