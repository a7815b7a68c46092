/*
 * Scans a generator's arguments from left to right for its one file name. Help, an unknown option
 * or a second name ends the scan at once, while a missing name shows only after it. On success
 * status is left untouched.
 */
#include "examples/output_argument.h"

#include <cstdio>
#include <cstring>

namespace zelmora::examples {
namespace {

void printUsage(std::FILE* stream, const Usage& usage) {
  std::fprintf(stream, "Запуск: %s [--] ФАЙЛ\n%s\n  -h, --help  показать эту справку и выйти\n",
               usage.program, usage.description);
}

}  // namespace

const char* outputPath(int argc, char* argv[], const Usage& usage, int& status) {
  const char* output = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    // Only the first "--" is dropped; after it even "-h" or another "--" counts as a file name.
    if (options && std::strcmp(argument, "--") == 0) {
      options = false;
    } else if (options &&
               (std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "--help") == 0)) {
      printUsage(stdout, usage);
      // The help may still sit in the stdio buffer, so a failed write may not show before the
      // fflush.
      status = std::ferror(stdout) == 0 && std::fflush(stdout) == 0 ? 0 : 1;
      return nullptr;
    } else if (options && argument[0] == '-' && argument[1] != '\0') {
      std::fprintf(stderr, "%s: неизвестный параметр «%s»\n", usage.program, argument);
      printUsage(stderr, usage);
      status = 2;
      return nullptr;
    } else if (output != nullptr) {
      std::fprintf(stderr, "%s: лишний аргумент «%s»\n", usage.program, argument);
      printUsage(stderr, usage);
      status = 2;
      return nullptr;
    } else {
      // A lone "-" also gets here and is taken as a plain file name.
      output = argument;
    }
  }
  if (output == nullptr) {
    std::fprintf(stderr, "%s: не задан ФАЙЛ\n", usage.program);
    printUsage(stderr, usage);
    status = 2;
  }
  return output;
}

}  // namespace zelmora::examples
