#include "tests/cli/cli_child.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

namespace zelmora::test {

namespace {

// The program the child runs: the built one, or for another user a copy in a folder every user
// may enter, since the build tree may lie in one only its owner may (a clone under /root).
std::string programFor(std::optional<uid_t> user, const std::filesystem::path& folder) {
  if (!user) {
    return ZELMORA_CLI;
  }
  const std::filesystem::path copy = folder / "zelmora-cli";
  std::filesystem::copy_file(ZELMORA_CLI, copy);
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  std::filesystem::permissions(copy, std::filesystem::perms(0755));
  return copy.string();
}

}  // namespace

CliChild::CliChild(const std::vector<std::string>& arguments, std::optional<uid_t> user)
    : m_program(programFor(user, m_output.path())) {
  std::vector<std::string> words = {m_program};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  argv.push_back(nullptr);
  // Opened here, so that a child that has given up root still writes them.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out =
      ::open((m_output.path() / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  const int err =
      ::open((m_output.path() / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (in < 0 || out < 0 || err < 0) {
    throw std::runtime_error("cannot open the child's standard files");
  }
  m_pid = ::fork();
  if (m_pid == 0) {
    // Only async-signal-safe calls between fork and exec. The child takes the signals as a
    // program started from a terminal does, whatever the test runner was told to ignore.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
      ::sigaction(signal, &standard, nullptr);
    }
    const bool becameUser =
        !user || (::setgroups(0, nullptr) == 0 && ::setgid(*user) == 0 && ::setuid(*user) == 0);
    if (becameUser && ::dup2(in, 0) == 0 && ::dup2(out, 1) == 1 && ::dup2(err, 2) == 2) {
      ::execv(m_program.c_str(), argv.data());
    }
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  ::close(err);
  if (m_pid < 0) {
    throw std::runtime_error("cannot start " ZELMORA_CLI);
  }
}

CliChild::~CliChild() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    ::waitpid(m_pid, nullptr, 0);
  }
}

CliResult CliChild::wait() {
  int status = 0;
  if (::waitpid(m_pid, &status, 0) != m_pid) {
    throw std::runtime_error("lost the zelmora-cli process");
  }
  m_pid = -1;
  m_endingSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1,
          readWholeFile((m_output.path() / "stdout").string()),
          readWholeFile((m_output.path() / "stderr").string())};
}

}  // namespace zelmora::test
