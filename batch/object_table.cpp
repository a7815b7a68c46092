#include "batch/object_table.h"

#include <algorithm>
#include <bit>
#include <numeric>
#include <system_error>
#include <thread>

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

// A part as its reading thread hands it over: its contents with their hashes, or why they did
// not read. The hashes are made there, so that the thread that gathers the parts only copies.
struct ReadPart {
  PartContents contents;
  std::vector<std::uint64_t> rowHashes;
  std::uint64_t listingHash = 0;
  std::optional<CacheError> error;
};

ReadPart readPart(const std::string& path, const OpenedFile& opened, std::int32_t k,
                  FileSystem& files) {
  ReadPart part;
  try {
    part.contents = readPartContents(path, opened.table, k, files);
  } catch (const CacheError& error) {
    part.error = error;
    return part;
  }
  part.rowHashes.reserve(part.contents.objectValues.size());
  for (const ObjectValues& values : part.contents.objectValues) {
    part.rowHashes.push_back(valueBitsHash(values));
  }
  part.listingHash = listingHash(part.contents.objects);
  return part;
}

void addPart(ObjectTable& table, std::int32_t k, const ReadPart& part) {
  ObjectRows& rows = table.rows;
  const std::vector<ObjectValues>& values = part.contents.objectValues;
  const auto first = static_cast<std::int64_t>(rows.part.size());
  const auto count = static_cast<std::int32_t>(values.size());
  rows.part.insert(rows.part.end(), values.size(), k);
  for (std::int32_t j = 0; j < count; ++j) {
    rows.index.push_back(j);
  }
  if (!values.empty()) {
    rows.values.insert(rows.values.end(), values.front().data(),
                       values.front().data() + values.size() * format::kObjectValueCount);
  }
  for (const ObjectEntry& object : part.contents.objects) {
    rows.names.add(object.name);
  }
  table.origin.rowHashes.insert(table.origin.rowHashes.end(), part.rowHashes.begin(),
                                part.rowHashes.end());
  table.origin.parts.push_back(
      {.k = k, .firstRow = first, .rowCount = count, .listingHash = part.listingHash});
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
  // The counts stop at 1001 objects a part, so a larger part grows the columns past this.
  const auto expected = static_cast<std::size_t>(
      std::accumulate(opened.counts.begin() + first, opened.counts.begin() + end, std::int64_t{0}));
  table.rows.part.reserve(expected);
  table.rows.index.reserve(expected);
  table.rows.values.reserve(expected * format::kObjectValueCount);
  table.origin.rowHashes.reserve(expected);

  const unsigned threads = prefetchThreads(kMostReadingThreads);
  OrderedPrefetch<ReadPart> parts(
      static_cast<std::size_t>(end - first),
      [&](std::size_t index) {
        return readPart(path, opened, first + static_cast<std::int32_t>(index), files);
      },
      threads, threads * kPartsAheadPerThread);
  for (std::int32_t k = first; k < end; ++k) {
    const ReadPart part = parts.take();
    if (part.error) {
      table.unread.push_back({k, *part.error});
    } else {
      addPart(table, k, part);
    }
  }
  return table;
}

}  // namespace zelmora
