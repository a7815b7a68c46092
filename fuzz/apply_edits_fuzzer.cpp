// Feeds any bytes to `zelmora-cli apply` as its EDITS, against a small file of our builder's. A
// crash, a sanitizer report, an exit status other than 0, 1 or 2, a refused batch that changed
// the file, or an accepted one that changed a byte outside the value slots is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "fuzz/apply_cache.h"

namespace {

std::string scratchPath(const char* role) {
  return (std::filesystem::temp_directory_path() /
          ("zelmora-fuzz-" + std::to_string(::getpid()) + "-" + role + ".bin"))
      .string();
}

void writeFile(const std::string& path, const char* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes, static_cast<std::streamsize>(size));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

[[noreturn]] void finding(const char* what, int status, const std::string& err) {
  std::fprintf(stderr, "%s (exit %d)\n%s\n", what, status, err.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string original = zelmora::fuzz::applyCacheBytes();
  static const std::vector<bool> writable = zelmora::fuzz::writableBytes();
  static const std::string cachePath = scratchPath("cache");
  static const std::string editsPath = scratchPath("edits");
  writeFile(cachePath, original.data(), original.size());
  writeFile(editsPath, reinterpret_cast<const char*>(data), size);

  const std::vector<const char*> argv = {"zelmora-cli", "apply", cachePath.c_str(),
                                         editsPath.c_str()};
  std::ostringstream out;
  std::ostringstream err;
  const int status = zelmora::cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err);
  const std::string after = readFile(cachePath);
  if (status < 0 || status > 2) {
    finding("an exit status of its own", status, err.str());
  }
  if (status != 0 && after != original) {
    finding("a refused batch changed the file", status, err.str());
  }
  if (after.size() != original.size()) {
    finding("the file changed its length", status, err.str());
  }
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (after[i] != original[i] && !writable[i]) {
      finding("a byte outside the value slots changed", status, err.str());
    }
  }
  return 0;
}
