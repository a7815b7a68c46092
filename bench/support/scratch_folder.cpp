/*
 * Makes the folder on the first call and keeps its path in a static, so later calls return the
 * same one.
 */
#include "bench/support/scratch_folder.h"

#include <unistd.h>

#include <string>

namespace zelmora::bench {

std::filesystem::path scratchFolder() {
  static const std::filesystem::path folder = [] {
    auto made =
        std::filesystem::temp_directory_path() / ("zelmora-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(made);
    return made;
  }();
  return folder;
}

}  // namespace zelmora::bench
