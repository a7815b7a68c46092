// A built cache file in a folder of its own, the fixture most command and batch tests start
// from: two parts "part K" of two objects "object J" unless told otherwise.
#pragma once

#include <cstdint>
#include <string>

#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {

struct CacheOnDisk {
  TempDir folder;
  CacheBuilder builder;
  std::string bytes;
  std::string path;

  explicit CacheOnDisk(int parts = 2, int objectsEach = 2) {
    builder.parts(parts, objectsEach);
    bytes = builder.bytes();
    path = folder.write("cache.bin", bytes);
  }
  // Writes text as the file "edits" beside the cache and returns its path.
  [[nodiscard]] std::string edits(const std::string& text) const {
    return folder.write("edits", text);
  }
  // The file's bytes with the float at offset replaced.
  [[nodiscard]] std::string with(std::int32_t offset, float value) const {
    std::string changed = bytes;
    changed.replace(static_cast<std::size_t>(offset), 4, floatBytes(value));
    return changed;
  }
};

}  // namespace zelmora::test
