// zelmora-cli started as a child process that the test can watch, signal or run as another
// user while it works, then wait for.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {

class CliChild {
 public:
  // Starts the built zelmora-cli with these arguments, stdin from /dev/null and stdout and
  // stderr into files of its own; as the user and group user when given (which needs root).
  explicit CliChild(const std::vector<std::string>& arguments,
                    std::optional<uid_t> user = std::nullopt);
  // Kills a child that was not waited for.
  ~CliChild();
  CliChild(const CliChild&) = delete;
  CliChild& operator=(const CliChild&) = delete;

  [[nodiscard]] pid_t pid() const { return m_pid; }
  // Waits for the child to end; status is -1 unless it exited.
  CliResult wait();
  // The signal that ended the child, once waited for; 0 when it exited.
  [[nodiscard]] int endingSignal() const { return m_endingSignal; }

 private:
  TempDir m_output;
  std::string m_program;
  pid_t m_pid = -1;
  int m_endingSignal = 0;
};

// The user "nobody", whom a test that runs as root becomes to lose its rights.
inline constexpr uid_t kNobody = 65534;

}  // namespace zelmora::test
