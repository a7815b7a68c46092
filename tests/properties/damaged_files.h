// Generated cache.bin files with one kind of damage each, for the damaged-file tests and as the
// fuzzers' seeds.
#pragma once

#include <string>
#include <vector>

namespace zelmora::test {

struct DamagedFile {
  std::string what;
  std::string bytes;
};

// Well-formed files, every field of a small file overwritten with hostile values, the small
// file cut at every length, and the capacity edges.
[[nodiscard]] std::vector<DamagedFile> damagedFiles();

}  // namespace zelmora::test
