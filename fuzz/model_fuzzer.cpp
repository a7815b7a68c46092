// Feeds any bytes to the model as a cache.bin file: the open, every selection, a save into a
// copy, coordinate searches. A crash, a sanitizer report, a broken property or a leaked opening
// is a finding.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/properties/model_flow.h"
#include "tests/support/temp_file.h"

namespace {

std::string scratchPath(const char* role) {
  return (std::filesystem::temp_directory_path() /
          ("zelmora-fuzz-" + std::to_string(::getpid()) + "-" + role + ".bin"))
      .string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::string path = scratchPath("input");
  static const std::string copyPath = scratchPath("copy");
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const int descriptorsBefore = zelmora::test::openDescriptorCount();
  const zelmora::test::FlowReport report = zelmora::test::runModelFlow(path, copyPath);
  for (const std::string& broken : report.broken) {
    std::fprintf(stderr, "broken: %s\n", broken.c_str());
  }
  if (!report.broken.empty() || zelmora::test::openDescriptorCount() != descriptorsBefore) {
    std::fprintf(stderr, "descriptors before %d, after %d\n", descriptorsBefore,
                 zelmora::test::openDescriptorCount());
    std::abort();
  }
  return 0;
}
