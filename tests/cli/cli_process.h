// Runs zelmora-cli and collects what it wrote: as a separate process, as a script would, or
// in this process on a file system the test controls.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "model/file_system.h"

namespace zelmora::test {

struct CliResult {
  int status = -1;  // the exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;

  // stdout parsed as one JSON document; a test failure if it is not one.
  [[nodiscard]] nlohmann::json json() const;
};

// Where the process's stdout goes.
enum class Stdout {
  File,        // a file, read back into CliResult::out
  Full,        // /dev/full: every write fails with ENOSPC
  Closed,      // descriptor 1 closed
  BrokenPipe,  // a pipe whose reading end is closed, SIGPIPE ignored
};

// The built zelmora-cli with these arguments, no shell in between.
[[nodiscard]] CliResult runCli(const std::vector<std::string>& arguments,
                               Stdout stdoutKind = Stdout::File);

// cli::runCli in this process, on files, with string streams for stdout and stderr.
[[nodiscard]] CliResult runCliHere(const std::vector<std::string>& arguments, FileSystem& files);

}  // namespace zelmora::test
