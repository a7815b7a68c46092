// Every object of a file (or of one part) as columns, for a front end that hands them to a
// script whole: the addresses, the names and the values as the file holds them, with what a
// later save of changed values checks them against. Parts are read as export reads them; one
// whose reads fail is left out and named.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/open_file.h"
#include "batch/name_pattern.h"
#include "model/cache_error.h"
#include "model/file_system.h"
#include "model/object_walk.h"

namespace zelmora {

// The name bytes of every row, in order, kept in chunks (no reallocation copies them all) and
// reached by row. A name never straddles two chunks.
class NameColumn {
 public:
  void add(std::string_view nameBytes);
  // Adds every row of rows after these, its bytes copied when they fit in the last chunk and its
  // chunks taken over otherwise.
  void append(NameColumn&& rows);
  [[nodiscard]] std::int64_t size() const { return static_cast<std::int64_t>(m_starts.size()); }
  // Row r's name bytes, 0 <= r < size().
  [[nodiscard]] std::string_view operator[](std::int64_t r) const {
    const auto row = static_cast<std::size_t>(r);
    const std::uint32_t start = m_starts[row];
    const std::string& chunk = m_chunks[start >> kChunkBits];
    const std::uint32_t at = start & kChunkMask;
    const bool lastOfChunk =
        row + 1 == m_starts.size() || (m_starts[row + 1] >> kChunkBits) != (start >> kChunkBits);
    const std::size_t end = lastOfChunk ? chunk.size() : (m_starts[row + 1] & kChunkMask);
    return std::string_view(chunk).substr(at, end - at);
  }

 private:
  static constexpr unsigned kChunkBits = 20;
  static constexpr std::size_t kChunkSize = std::size_t{1} << kChunkBits;
  static constexpr std::uint32_t kChunkMask = (1u << kChunkBits) - 1;
  std::vector<std::string> m_chunks;
  // Each row's chunk (the high bits) and where its name starts in it: the names of a file, at
  // most its length of 2 GiB, fit.
  std::vector<std::uint32_t> m_starts;
};

// A column of a table's entries, allocated once and handed on whole (a front end gives it to
// numpy as it is), reached as a vector is.
template <typename T>
class RowColumn {
 public:
  RowColumn() = default;
  RowColumn(std::unique_ptr<T[]> entries, std::size_t size)
      : m_entries(std::move(entries)), m_size(size) {}

  [[nodiscard]] std::size_t size() const { return m_size; }
  [[nodiscard]] T* data() { return m_entries.get(); }
  [[nodiscard]] const T* data() const { return m_entries.get(); }
  [[nodiscard]] T& operator[](std::size_t i) { return m_entries[i]; }
  [[nodiscard]] const T& operator[](std::size_t i) const { return m_entries[i]; }
  [[nodiscard]] const T* begin() const { return data(); }
  [[nodiscard]] const T* end() const { return data() + m_size; }
  // Implicit, as a vector turns into a span: a save reads the values as one.
  operator std::span<const T>() const { return {data(), m_size}; }
  // The entries, for the caller to delete[]; the column is left empty.
  [[nodiscard]] T* release() {
    m_size = 0;
    return m_entries.release();
  }

 private:
  std::unique_ptr<T[]> m_entries;
  std::size_t m_size = 0;
};

// The rows as a script sees them: object index[r] of part part[r], rows in part order.
struct ObjectRows {
  RowColumn<std::int32_t> part;
  RowColumn<std::int32_t> index;
  RowColumn<float> values;  // format::kObjectValueCount per row
  NameColumn names;
};

// What a save checks of the parts the table holds: the part's rows, and its objects' records as
// they were listed.
struct TablePart {
  std::int32_t k = 0;
  std::int64_t firstRow = 0;
  std::int64_t rowCount = 0;
  std::uint64_t listingHash = 0;
};

// What the table was read from, for a save: a hash of each row's value bits, and its parts.
struct TableOrigin {
  std::vector<std::uint64_t> rowHashes;
  std::vector<TablePart> parts;
};

struct UnreadPart {
  std::int32_t k = 0;
  CacheError error;
};

struct ObjectTable {
  ObjectRows rows;
  TableOrigin origin;
  std::vector<UnreadPart> unread;  // in part order
};

// matches[r]: whether row r's name bytes match rule (NamePattern::matchesNameBytes), the rows
// shared among a few threads. matches holds names.size() entries.
void matchNames(const NameColumn& names, const NamePattern& rule, std::span<bool> matches);

// A 64-bit hash of a value block's bits: two blocks with the same bits have the same hash.
[[nodiscard]] std::uint64_t valueBitsHash(std::span<const float> values);
// A 64-bit hash of a listing's records: their offsets, sizes, name lengths and held names.
[[nodiscard]] std::uint64_t listingHash(const ObjectList& objects);

// Reads the objects of every part of opened, or of part onlyPart (0 <= onlyPart < partCount)
// alone, each part as readPartContents reads it, a few parts ahead on other threads. A part
// whose reads fail is in unread, its rows nowhere. Throws nothing of the file's own: every
// CacheError belongs to a part.
[[nodiscard]] ObjectTable readObjectTable(const std::string& path, const OpenedFile& opened,
                                          FileSystem& files,
                                          std::optional<std::int32_t> onlyPart = std::nullopt);

}  // namespace zelmora
