// Runs the built zelmora-cli as a separate process and collects what it wrote.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace zelmora::test {

struct CliResult {
  int status = -1;  // the exit status; -1 when the process did not exit normally
  std::string out;
  std::string err;

  // stdout parsed as one JSON document; a test failure if it is not one.
  [[nodiscard]] nlohmann::json json() const;
};

// zelmora-cli with these arguments, no shell in between.
[[nodiscard]] CliResult runCli(const std::vector<std::string>& arguments);

}  // namespace zelmora::test
