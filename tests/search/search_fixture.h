// Generated files for the coordinate search and a host that records what the search asks of it.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actions/open_file.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "search/coordinate_search.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {

// An object named "o" at (x, y, z); its other values are 0.
[[nodiscard]] inline ObjectSpec objectAt(float x, float y, float z) {
  ObjectSpec object{.name = "o"};
  object.values[0] = x;
  object.values[1] = y;
  object.values[2] = z;
  return object;
}

[[nodiscard]] inline PartSpec partOf(std::vector<ObjectSpec> objects) {
  return PartSpec{.name = "p", .objects = std::move(objects)};
}

// A file written from a builder and loaded as the open flow loads it.
struct LoadedCache {
  LoadedCache(const TempDir& dir, const CacheBuilder& builder)
      : LoadedCache(dir.write("cache.bin", builder.bytes())) {}
  explicit LoadedCache(const std::string& written) : LoadedCache(written, openFile(written)) {}
  LoadedCache(std::string written, OpenedFile opened)
      : path(std::move(written)),
        table(std::move(opened.table)),
        counts(std::move(opened.counts)) {}

  std::string path;
  PartTable table;
  ObjectCounts counts;
};

// Has a row for every part and object the builder laid out, unless told otherwise.
class RecordingHost : public SearchHost {
 public:
  RecordingHost(SearchBoxTexts boxes, const CacheBuilder& builder) : texts(std::move(boxes)) {
    for (const PartSpec& part : builder.specs()) {
      objectRows.push_back(static_cast<int>(part.objects.size()));
    }
    partRows = static_cast<int>(objectRows.size());
  }

  void setProgressWidth(int twips) override { widths.push_back(twips); }
  bool selectPart(std::int32_t k) override {
    if (k >= partRows) {
      return false;
    }
    selections.emplace_back('p', k);
    m_part = k;
    return true;
  }
  bool selectObject(std::int32_t j) override {
    if (j >= objectRows.at(static_cast<std::size_t>(m_part))) {
      return false;
    }
    selections.emplace_back('o', j);
    return true;
  }

  SearchBoxTexts texts;
  int partRows = 0;
  std::vector<int> objectRows;
  std::vector<int> widths;
  std::vector<std::pair<char, std::int32_t>> selections;

 private:
  std::int32_t m_part = -1;
};

// The cursor a match at (k, j) leaves: just after object j.
[[nodiscard]] inline SearchCursor cursorAfter(const CacheBuilder& builder, int k, int j) {
  return {.partIndex = k,
          .objectIndex = static_cast<std::int16_t>(j + 1),
          .objectOffset = builder.objectOffset(k, j + 1) - builder.objectOffset(k, 0)};
}

}  // namespace zelmora::test
