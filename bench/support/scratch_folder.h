// The folder a benchmark program writes its files into.
#pragma once

#include <filesystem>

namespace zelmora::bench {

// A folder of this process's own in the temporary folder, so benchmarks running at once never
// rewrite each other's files; the program removes it at its end.
[[nodiscard]] std::filesystem::path scratchFolder();

}  // namespace zelmora::bench
