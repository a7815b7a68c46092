#include "search/coordinate_search.h"

#include <cmath>
#include <cstddef>
#include <limits>
#include <stdexcept>
#include <variant>

#include "model/cache_file.h"
#include "model/format.h"
#include "search/search_bounds.h"

namespace zelmora {
namespace {

// Offsets are summed in 64 bits and must fit in an int32; a sum that does not is a damaged record.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

constexpr bool fitsInt32(std::int64_t value) {
  return value >= kInt32Min && value <= kInt32Max;
}
// A file offset must also not fall below 0.
constexpr bool isFileOffset(std::int64_t value) {
  return value >= 0 && value <= kInt32Max;
}

bool anyEmpty(const SearchBoxTexts& texts) {
  return texts.tolerance.empty() || texts.z.empty() || texts.y.empty() || texts.x.empty();
}

bool withinBounds(const SearchCursor& cursor, const ObjectCounts& counts) {
  if (cursor.partIndex < 0 || cursor.objectIndex < 0) {
    return false;
  }
  const auto k = static_cast<std::size_t>(cursor.partIndex);
  return k >= counts.size() || cursor.objectIndex <= counts[k];
}

// Walks entry cursor.partIndex, whose object area starts at objectArea, from the cursor on
// through object m - 1. No value when the entry is exhausted. Found when an object matched and
// was selected: the cursor then stands just after it. Failed when a selection of a match threw.
// The running index and offset stay in locals and reach the cursor before the selections, the
// only code that can see them.
std::optional<SearchResult> walkEntry(CacheFile& file, const SearchBounds& bounds,
                                      std::int64_t objectArea, std::int16_t m, SearchCursor& cursor,
                                      SearchHost& host) {
  std::int32_t offset = cursor.objectOffset;
  for (std::int16_t j = cursor.objectIndex; j < m; ++j) {
    const std::int64_t q = objectArea + offset;
    // q + 4 and q + 8 are needed as well; checking the larger covers both.
    if (!isFileOffset(q) || !isFileOffset(q + format::kNameOffset)) {
      return std::nullopt;
    }
    const std::int32_t size = file.readInt32(static_cast<std::int32_t>(q));
    const std::int32_t nameLength =
        file.readInt32(static_cast<std::int32_t>(q + format::kNameLengthFieldOffset));
    const std::int64_t xAt = q + format::kNameOffset + nameLength;
    // The last of the three values must lie at an offset that fits as well.
    if (!isFileOffset(xAt) || !isFileOffset(xAt + 2 * format::kValueSize)) {
      return std::nullopt;
    }
    const auto x = static_cast<std::int32_t>(xAt);
    const float valueX = file.readFloat32(x);
    const float valueY = file.readFloat32(x + format::kValueSize);
    const float valueZ = file.readFloat32(x + 2 * format::kValueSize);
    const std::int64_t next = std::int64_t{offset} + size;
    if (!fitsInt32(next)) {
      return std::nullopt;
    }
    offset = static_cast<std::int32_t>(next);
    if (!bounds.contains(valueX, valueY, valueZ)) {
      continue;
    }
    const std::int32_t k = cursor.partIndex;
    cursor.objectIndex = static_cast<std::int16_t>(j + 1);
    cursor.objectOffset = offset;
    bool selected = false;
    try {
      selected = host.selectPart(k);
    } catch (const CacheError& error) {
      // Every later match of the entry would list the part through the same failed reads.
      cursor = {.partIndex = k + 1, .objectIndex = 0, .objectOffset = 0};
      return SearchResult{.outcome = SearchOutcome::Failed, .part = k, .object = j, .error = error};
    }
    try {
      selected = selected && host.selectObject(j);
    } catch (const CacheError& error) {
      return SearchResult{.outcome = SearchOutcome::Failed, .part = k, .object = j, .error = error};
    }
    // Later objects of an entry whose part or object has no row cannot have one either.
    if (!selected) {
      return std::nullopt;
    }
    return SearchResult{.outcome = SearchOutcome::Found, .part = k, .object = j};
  }
  return std::nullopt;
}

}  // namespace

int progressWidth(std::int32_t k, std::int32_t n) noexcept {
  return static_cast<int>(std::trunc(double{kProgressTrackTwips} / n * k));
}

SearchResult searchNext(const std::string& path, const PartTable& table, const ObjectCounts& counts,
                        const SearchBoxTexts& texts, SearchCursor& cursor, SearchHost& host,
                        FileSystem& fileSystem) {
  if (anyEmpty(texts)) {
    return {.outcome = SearchOutcome::NotRun};
  }
  const std::variant<SearchBounds, Axis> bounds = searchBounds(texts);
  if (const Axis* axis = std::get_if<Axis>(&bounds)) {
    return {.outcome = SearchOutcome::OutOfRange, .axis = *axis};
  }
  if (counts.size() != static_cast<std::size_t>(table.entryCount())) {
    throw std::invalid_argument("searchNext needs one object count per part table entry");
  }
  if (!withinBounds(cursor, counts)) {
    cursor.reset();
  }

  const SearchCursor start = cursor;
  try {
    CacheFile file = CacheFile::openRead(path, fileSystem);
    const SearchBounds& box = std::get<SearchBounds>(bounds);
    const std::int32_t n = table.entryCount();
    for (; cursor.partIndex < n; ++cursor.partIndex) {
      host.setProgressWidth(progressWidth(cursor.partIndex, n));
      const std::int16_t m = counts[static_cast<std::size_t>(cursor.partIndex)];
      const std::int64_t objectArea =
          std::int64_t{table.entry(cursor.partIndex).valueOffset} + format::kFirstObjectOffset;
      if (isFileOffset(objectArea)) {
        if (std::optional<SearchResult> ended = walkEntry(file, box, objectArea, m, cursor, host)) {
          return *std::move(ended);
        }
      }
      cursor.objectIndex = 0;
      cursor.objectOffset = 0;
    }
  } catch (const CacheError& error) {
    cursor = start;
    return {.outcome = SearchOutcome::Failed, .error = error};
  }
  cursor.reset();
  return {.outcome = SearchOutcome::NotFound};
}

std::string_view axisName(Axis axis) noexcept {
  switch (axis) {
    case Axis::X:
      return "X";
    case Axis::Y:
      return "Y";
    case Axis::Z:
      return "Z";
  }
  return "";
}

}  // namespace zelmora
