// zelmora-cli: reads the command line, runs one command, and turns its outcome into the exit
// status: 0 done, 1 the file model failed (CacheError), 2 a wrong command line or index.
#pragma once

#include <ostream>

namespace zelmora::cli {

[[nodiscard]] int runCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace zelmora::cli
