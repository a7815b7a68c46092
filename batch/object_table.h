// Every object of a file (or of one part) as columns, for a front end that hands them to a
// script whole: the addresses, the names and the values as the file holds them, with what a
// later save of changed values checks them against. Parts are read as export reads them; one
// whose reads fail is left out and named.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/open_file.h"
#include "model/cache_error.h"
#include "model/file_system.h"
#include "model/object_walk.h"

namespace zelmora {

// The name bytes of every row, in order, kept in chunks: no reallocation copies them all.
class NameColumn {
 public:
  void add(std::string_view nameBytes);
  [[nodiscard]] std::int64_t size() const { return static_cast<std::int64_t>(m_lengths.size()); }
  // Calls each with every name's bytes, in row order.
  template <typename Each>
  void forEach(Each&& each) const {
    std::size_t chunk = 0;
    std::size_t at = 0;
    for (const std::uint16_t length : m_lengths) {
      if (at + length > m_chunks[chunk].size()) {
        ++chunk;
        at = 0;
      }
      each(std::string_view(m_chunks[chunk]).substr(at, length));
      at += length;
    }
  }

 private:
  std::vector<std::string> m_chunks;
  // Every name is at most format::kNameBytesHeld bytes.
  std::vector<std::uint16_t> m_lengths;
};

// The rows as a script sees them: object index[r] of part part[r], rows in part order.
struct ObjectRows {
  std::vector<std::int32_t> part;
  std::vector<std::int32_t> index;
  std::vector<float> values;  // format::kObjectValueCount per row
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
