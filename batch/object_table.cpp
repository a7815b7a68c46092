#include "batch/object_table.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <span>
#include <system_error>
#include <thread>
#include <utility>

#include "actions/selection.h"
#include "batch/ordered_prefetch.h"
#include "model/format.h"
#include "model/record_check.h"

namespace zelmora {
namespace {

// Parts read ahead per thread: memory stays that of a few dozen parts.
constexpr unsigned kMostReadingThreads = 8;
constexpr std::size_t kPartsAheadPerThread = 2;
// Fewer rows are matched faster than a thread starts.
constexpr std::size_t kRowsPerMatchingThread = 1 << 16;

std::uint64_t mix(std::uint64_t hash, std::uint64_t word) {
  hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
  return hash ^ (hash >> 29);
}

// The table's columns while the parts are read: room for the rows the counts give, each part's
// rows written by its reading thread at the row the counts put it, so that no thread copies
// every row again and each thread first touches the pages it fills.
struct Columns {
  std::unique_ptr<float[]> values;
  std::unique_ptr<std::int32_t[]> part;
  std::unique_ptr<std::int32_t[]> index;
  std::uint64_t* rowHashes = nullptr;

  explicit Columns(std::size_t rows, std::vector<std::uint64_t>& hashes)
      : values(std::make_unique_for_overwrite<float[]>(rows * format::kObjectValueCount)),
        part(std::make_unique_for_overwrite<std::int32_t[]>(rows)),
        index(std::make_unique_for_overwrite<std::int32_t[]>(rows)) {
    hashes.resize(rows);
    rowHashes = hashes.data();
  }

  // Rows from, from + 1, ... of part k, whose values are values, written from row at on.
  void write(std::size_t at, std::int32_t k, std::int32_t from,
             std::span<const ObjectValues> rows) {
    if (rows.empty()) {
      return;
    }
    std::copy_n(rows.front().data(), rows.size() * format::kObjectValueCount,
                values.get() + at * format::kObjectValueCount);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      part[at + i] = k;
      index[at + i] = from + static_cast<std::int32_t>(i);
      rowHashes[at + i] = valueBitsHash(rows[i]);
    }
  }

  // Rows [from, from + count) moved to, or copied into, row to on of into: std::copy, as the
  // rows may move towards the front over themselves.
  void copyRows(std::size_t from, std::size_t count, Columns& into, std::size_t to) const {
    const auto copy = [count, from, to](const auto* source, auto* target, std::size_t width) {
      std::copy(source + from * width, source + (from + count) * width, target + to * width);
    };
    copy(values.get(), into.values.get(), format::kObjectValueCount);
    copy(part.get(), into.part.get(), 1);
    copy(index.get(), into.index.get(), 1);
    copy(rowHashes, into.rowHashes, 1);
  }
};

// Where the counts put a part's rows: its first row and how many rows they leave it.
struct CountedPlace {
  std::size_t at = 0;
  std::size_t room = 0;
};

// A part as its reading thread hands it over, its first room rows already in the columns: its
// names, the rows past its room (a part with more objects than counted), or why it did not read.
struct ReadPart {
  NameColumn names;
  std::size_t placed = 0;
  std::vector<ObjectValues> unplaced;
  std::uint64_t listingHash = 0;
  std::optional<CacheError> error;
};

ReadPart readPart(const std::string& path, const OpenedFile& opened, std::int32_t k,
                  FileSystem& files, Columns& columns, CountedPlace place) {
  ReadPart part;
  PartContents contents;
  try {
    contents = readPartContents(path, opened.table, k, files);
  } catch (const CacheError& error) {
    part.error = error;
    return part;
  }
  const std::span<const ObjectValues> rows(contents.objectValues);
  part.placed = std::min(rows.size(), place.room);
  columns.write(place.at, k, 0, rows.first(part.placed));
  part.unplaced.assign(rows.begin() + static_cast<std::ptrdiff_t>(part.placed), rows.end());
  part.listingHash = listingHash(contents.objects);
  for (const ObjectEntry& object : contents.objects) {
    part.names.add(object.name);
  }
  return part;
}

// Puts each part's rows at its first row, when a part that did not read or had fewer rows than
// counted left a gap before it: each moves towards the front, over rows already moved or unused.
void closeGaps(Columns& columns, const std::vector<TablePart>& parts,
               const std::vector<CountedPlace>& places) {
  for (std::size_t p = 0; p < parts.size(); ++p) {
    const auto first = static_cast<std::size_t>(parts[p].firstRow);
    if (places[p].at != first) {
      columns.copyRows(places[p].at, static_cast<std::size_t>(parts[p].rowCount), columns, first);
    }
  }
}

}  // namespace

void NameColumn::add(std::string_view nameBytes) {
  if (m_chunks.empty() || m_chunks.back().size() + nameBytes.size() > kChunkSize) {
    m_chunks.emplace_back().reserve(kChunkSize);
  }
  const auto chunk = static_cast<std::uint32_t>(m_chunks.size() - 1);
  m_starts.push_back(chunk << kChunkBits | static_cast<std::uint32_t>(m_chunks.back().size()));
  m_chunks.back().append(nameBytes);
}

void NameColumn::append(NameColumn&& rows) {
  std::size_t r = 0;
  const auto rowsOf = [&](std::size_t c) {
    const std::size_t first = r;
    while (r < rows.m_starts.size() && (rows.m_starts[r] >> kChunkBits) == c) {
      ++r;
    }
    return std::pair(first, r);
  };
  for (std::size_t c = 0; c < rows.m_chunks.size(); ++c) {
    const auto [first, end] = rowsOf(c);
    std::string& chunk = rows.m_chunks[c];
    const bool fits = !m_chunks.empty() && m_chunks.back().size() + chunk.size() <= kChunkSize;
    // Chunks taken over only after one three quarters full: the chunks of 2 GiB of names still
    // fit the starts' high bits.
    const bool taken = !fits && (m_chunks.empty() || m_chunks.back().size() >= kChunkSize / 4 * 3);
    if (!fits && !taken) {
      for (std::size_t row = first; row < end; ++row) {
        add(rows[static_cast<std::int64_t>(row)]);
      }
      continue;
    }
    const auto base = static_cast<std::uint32_t>(fits ? m_chunks.back().size() : 0);
    if (fits) {
      m_chunks.back().append(chunk);
    } else {
      m_chunks.push_back(std::move(chunk));
    }
    const auto at = static_cast<std::uint32_t>(m_chunks.size() - 1) << kChunkBits;
    for (std::size_t row = first; row < end; ++row) {
      m_starts.push_back(at | (base + (rows.m_starts[row] & kChunkMask)));
    }
  }
}

void matchNames(const NameColumn& names, const NamePattern& rule, std::span<bool> matches) {
  const auto rows = static_cast<std::size_t>(names.size());
  const auto matchRows = [&](std::size_t first, std::size_t end) {
    for (std::size_t r = first; r < end; ++r) {
      matches[r] = rule.matchesNameBytes(names[static_cast<std::int64_t>(r)]);
    }
  };
  const auto threads = static_cast<unsigned>(std::clamp<std::size_t>(
      rows / kRowsPerMatchingThread, 1, prefetchThreads(kMostReadingThreads)));
  std::vector<std::jthread> helpers;
  const std::size_t share = (rows + threads - 1) / threads;
  std::size_t first = share;
  try {
    for (unsigned t = 1; t < threads; ++t, first += share) {
      helpers.emplace_back(matchRows, std::min(first, rows), std::min(first + share, rows));
    }
  } catch (const std::system_error&) {
    // The rows no helper took are matched here.
  }
  matchRows(0, std::min(share, rows));
  matchRows(std::min(first, rows), rows);
}

std::uint64_t valueBitsHash(std::span<const float> values) {
  // Two slots a step: the hash is taken of every row at each read and each save.
  std::uint64_t hash = 0x243F6A8885A308D3u;
  std::size_t i = 0;
  for (; i + 2 <= values.size(); i += 2) {
    hash = mix(hash, std::bit_cast<std::uint32_t>(values[i]) |
                         std::uint64_t{std::bit_cast<std::uint32_t>(values[i + 1])} << 32);
  }
  if (i < values.size()) {
    hash = mix(hash, std::bit_cast<std::uint32_t>(values[i]));
  }
  return mix(hash, values.size());
}

std::uint64_t listingHash(const ObjectList& objects) {
  std::uint64_t hash = 0x13198A2E03707344u;
  for (const ObjectEntry& object : objects) {
    const RecordDigest digest = recordDigest(object);
    hash = mix(hash, static_cast<std::uint32_t>(digest.recordOffset));
    hash = mix(hash, static_cast<std::uint32_t>(digest.size));
    hash = mix(hash, static_cast<std::uint32_t>(digest.nameLength));
    hash = mix(hash, digest.nameHash);
  }
  return mix(hash, objects.size());
}

ObjectTable readObjectTable(const std::string& path, const OpenedFile& opened, FileSystem& files,
                            std::optional<std::int32_t> onlyPart) {
  const std::int32_t first = onlyPart.value_or(0);
  const std::int32_t end = onlyPart ? *onlyPart + 1 : opened.table.partCount();
  ObjectTable table;
  // The counts stop at 1001 objects a part: a part with more has its further rows placed after
  // every part has been read.
  std::vector<CountedPlace> counted;
  std::size_t expected = 0;
  for (std::int32_t k = first; k < end; ++k) {
    const auto room = static_cast<std::size_t>(opened.counts[static_cast<std::size_t>(k)]);
    counted.push_back({.at = expected, .room = room});
    expected += room;
  }
  Columns columns(expected, table.origin.rowHashes);

  std::vector<CountedPlace> places;  // of each part in table.origin.parts
  std::vector<std::vector<ObjectValues>> unplaced;
  bool grown = false;
  std::size_t rows = 0;
  {
    const unsigned threads = prefetchThreads(kMostReadingThreads);
    OrderedPrefetch<ReadPart> parts(
        counted.size(),
        [&](std::size_t index) {
          return readPart(path, opened, first + static_cast<std::int32_t>(index), files, columns,
                          counted[index]);
        },
        threads, threads * kPartsAheadPerThread);
    for (std::int32_t k = first; k < end; ++k) {
      ReadPart part = parts.take();
      if (part.error) {
        table.unread.push_back({k, *part.error});
        continue;
      }
      const CountedPlace place = counted[static_cast<std::size_t>(k - first)];
      const std::size_t count = part.placed + part.unplaced.size();
      table.origin.parts.push_back({.k = k,
                                    .firstRow = static_cast<std::int64_t>(rows),
                                    .rowCount = static_cast<std::int64_t>(count),
                                    .listingHash = part.listingHash});
      places.push_back({.at = place.at, .room = part.placed});
      table.rows.names.append(std::move(part.names));
      grown = grown || !part.unplaced.empty();
      unplaced.push_back(std::move(part.unplaced));
      rows += count;
    }
  }

  if (grown) {
    // Every part's rows copied in order into columns of the rows read.
    std::vector<std::uint64_t> hashes;
    Columns all(rows, hashes);
    for (std::size_t p = 0; p < places.size(); ++p) {
      const TablePart& part = table.origin.parts[p];
      const auto firstRow = static_cast<std::size_t>(part.firstRow);
      columns.copyRows(places[p].at, places[p].room, all, firstRow);
      all.write(firstRow + places[p].room, part.k, static_cast<std::int32_t>(places[p].room),
                unplaced[p]);
    }
    columns = std::move(all);
    table.origin.rowHashes = std::move(hashes);
  } else {
    closeGaps(columns, table.origin.parts, places);
    table.origin.rowHashes.resize(rows);
  }
  table.rows.values = {std::move(columns.values), rows * format::kObjectValueCount};
  table.rows.part = {std::move(columns.part), rows};
  table.rows.index = {std::move(columns.index), rows};
  return table;
}

}  // namespace zelmora
