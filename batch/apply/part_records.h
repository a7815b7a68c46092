// The records apply's rows name, found without reading a whole part for each row: a part's
// values and where its objects lie are read once, by the first row that names the part, and
// each row then reads only its own object's record. Rows in any order read the file about as
// much as rows in file order, and what stays in memory is four bytes per object of the parts
// the rows name.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "model/cache_file.h"
#include "model/file_system.h"
#include "model/part_table.h"
#include "model/record_entry.h"
#include "model/value_blocks.h"

namespace zelmora {

// A part as the rows that name it are checked: its values, and where each of its objects lies.
struct IndexedPart {
  std::string partError;  // why not even the part's values read, when they did not
  PartValues values{};
  std::vector<std::int32_t> objectOffsets;  // each listed object's record
  std::string listingError;                 // why the objects are not known, when they are not
};

// Threads: part() may run on several threads at once; each part is kept from its first read
// until the PartRecords is destroyed.
class PartRecords {
 public:
  PartRecords(const std::string& path, const PartTable& table, FileSystem& files);
  ~PartRecords();
  PartRecords(const PartRecords&) = delete;
  PartRecords& operator=(const PartRecords&) = delete;

  // Part k (0 <= k < partCount), read as selecting it reads it on the first call for k.
  [[nodiscard]] const IndexedPart& part(std::int32_t k);

 private:
  [[nodiscard]] std::unique_ptr<IndexedPart> read(std::int32_t k) const;

  const std::string& m_path;
  const PartTable& m_table;
  FileSystem& m_files;
  std::vector<std::atomic<const IndexedPart*>> m_parts;
  // Guards m_owned, where each part read first stays until the destructor.
  std::mutex m_mutex;
  std::vector<std::unique_ptr<const IndexedPart>> m_owned;
};

// One thread's opening of the file, for the records of the objects its rows name. Rows in file
// order read through one CacheFile, whose windows grow as the reads follow on; a record far from
// the one before, when it lies whole inside the file and is short, as nearly all are, comes in
// one read of its own bytes, so rows in any order read little more than their records.
class ObjectRecords {
 public:
  ObjectRecords(const std::string& path, FileSystem& files) : m_path(path), m_files(files) {}
  ~ObjectRecords();
  ObjectRecords(const ObjectRecords&) = delete;
  ObjectRecords& operator=(const ObjectRecords&) = delete;

  // Object j (< objectOffsets.size()) of part, as its part's listing and selecting it read
  // it, into entry and values. Throws CacheError.
  void read(const IndexedPart& part, std::size_t j, ObjectEntry& entry, ObjectValues& values);

 private:
  static constexpr std::int64_t kShortRecord = 128;
  // A record this close after the one before is most likely in the CacheFile's window.
  static constexpr std::int64_t kNear = 4096;

  // The record at recordOffset from one read of kShortRecord bytes; false when it is longer or
  // reaches the end of the file.
  bool readShort(std::int32_t recordOffset, ObjectEntry& entry, ObjectValues& values);

  const std::string& m_path;
  FileSystem& m_files;
  std::unique_ptr<PlatformFile> m_platformFile;
  std::int64_t m_length = 0;
  // The reads of records near the one before and of those that are not short, by the rules of
  // every other read.
  std::optional<CacheFile> m_file;
  std::int64_t m_lastOffset = -1;
};

}  // namespace zelmora
