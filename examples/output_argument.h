// The command line both example generators take: `PROGRAM [--] ФАЙЛ`, with -h and --help.
#pragma once

namespace zelmora::examples {

struct Usage {
  const char* program;      // "zelmora-example", as messages name it
  const char* description;  // one line: what the program writes into ФАЙЛ
};

// The output path from the command line, or nullptr when the program must stop with status:
// 0 after the help was printed on stdout (1 when it could not be), 2 after an unknown option, a
// second argument or none, told on stderr with the usage.
[[nodiscard]] const char* outputPath(int argc, char* argv[], const Usage& usage, int& status);

}  // namespace zelmora::examples
