#include "search/coordinate_search.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>
#include <stdexcept>
#include <variant>

#include "model/cache_file.h"
#include "model/format.h"
#include "search/record_reader.h"
#include "search/search_bounds.h"

namespace zelmora {
namespace {

constexpr double kProgressTrackTwips = 2415;

// a + b when the sum fits in an int32; a damaged record otherwise.
std::optional<std::int32_t> offsetSum(std::int32_t a, std::int32_t b) {
  std::int32_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) {
    return std::nullopt;
  }
  return sum;
}

// A file offset must also not fall below 0.
std::optional<std::int32_t> fileOffset(std::int32_t a, std::int32_t b) {
  const std::optional<std::int32_t> sum = offsetSum(a, b);
  return sum && *sum >= 0 ? sum : std::nullopt;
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

enum class Step { Next, Exhausted, Found };

class Walk {
 public:
  Walk(RecordReader& reader, const SearchBounds& bounds, SearchCursor& cursor, SearchHost& host)
      : m_reader(reader), m_bounds(bounds), m_cursor(cursor), m_host(host) {}

  // Tests object objectIndex of entry partIndex, whose object area starts at objectArea.
  Step testObject(std::int32_t objectArea) {
    const std::optional<std::int32_t> q = fileOffset(objectArea, m_cursor.objectOffset);
    if (!q) {
      return Step::Exhausted;
    }
    const std::optional<std::int32_t> nameLengthAt = fileOffset(*q, format::kNameLengthFieldOffset);
    const std::optional<std::int32_t> nameAt = fileOffset(*q, format::kNameOffset);
    if (!nameLengthAt || !nameAt) {
      return Step::Exhausted;
    }
    const std::int32_t size = m_reader.readInt32(*q);
    const std::int32_t nameLength = m_reader.readInt32(*nameLengthAt);
    const std::optional<std::int32_t> xAt = fileOffset(*nameAt, nameLength);
    // The last of the three values must lie at an offset that fits as well.
    if (!xAt || !fileOffset(*xAt, 2 * format::kValueSize)) {
      return Step::Exhausted;
    }
    const std::array<float, 3> xyz = m_reader.readFloat32x3(*xAt);
    const std::optional<std::int32_t> next = offsetSum(m_cursor.objectOffset, size);
    if (!next) {
      return Step::Exhausted;
    }
    m_cursor.objectOffset = *next;
    if (!m_bounds.contains(xyz[0], xyz[1], xyz[2])) {
      return Step::Next;
    }
    // Later objects of an entry whose part or object has no row cannot have one either.
    if (!m_host.selectPart(m_cursor.partIndex) || !m_host.selectObject(m_cursor.objectIndex)) {
      return Step::Exhausted;
    }
    return Step::Found;
  }

 private:
  RecordReader& m_reader;
  const SearchBounds& m_bounds;
  SearchCursor& m_cursor;
  SearchHost& m_host;
};

}  // namespace

int progressWidth(std::int32_t k, std::int32_t n) noexcept {
  return static_cast<int>(std::trunc(kProgressTrackTwips / n * k));
}

SearchResult searchNext(const std::string& path, const PartTable& table, const ObjectCounts& counts,
                        SearchCursor& cursor, SearchHost& host, FileSystem& fileSystem) {
  const SearchBoxTexts texts = host.boxTexts();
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
    RecordReader reader(file);
    Walk walk(reader, std::get<SearchBounds>(bounds), cursor, host);
    const std::int32_t n = table.entryCount();
    for (; cursor.partIndex < n; ++cursor.partIndex) {
      host.setProgressWidth(progressWidth(cursor.partIndex, n));
      const std::int16_t m = counts[static_cast<std::size_t>(cursor.partIndex)];
      const std::optional<std::int32_t> objectArea =
          fileOffset(table.entry(cursor.partIndex).valueOffset, format::kFirstObjectOffset);
      for (; objectArea && cursor.objectIndex < m; ++cursor.objectIndex) {
        const Step step = walk.testObject(*objectArea);
        if (step == Step::Found) {
          const SearchResult found{.outcome = SearchOutcome::Found,
                                   .part = cursor.partIndex,
                                   .object = cursor.objectIndex};
          ++cursor.objectIndex;
          return found;
        }
        if (step == Step::Exhausted) {
          break;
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

}  // namespace zelmora
