// The records apply's rows name, found without reading a whole part for each row: a part's
// values and where every 8th of its objects lies are read once, by the first row that names the
// part, and each row then reads only its own object's record, after the size fields of at most
// 7 records before it. A row in any order costs one short read, and what stays in memory is half
// a byte per object of the parts the rows name.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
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

// A part as the rows that name it are checked: its values, and where its objects lie.
struct IndexedPart {
  static constexpr std::size_t kMarkEvery = 8;

  std::string partError;  // why not even the part's values read, when they did not
  PartValues values{};
  std::size_t objectCount = 0;      // as the listing found them
  std::vector<std::int32_t> marks;  // the record of object kMarkEvery * i
  std::string listingError;         // why the objects are not known, when they are not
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

// One thread's opening of the file, for the records of the objects its rows name, read through
// a small window of its own: 4 KiB where a read follows on from the one before, as rows in file
// order do, 1 KiB where it jumps, as rows in any other order do, so that each of those costs
// one short read. A record that does not lie whole in the window with the records before it
// back to their mark (a long name, the end of the file) is read by the rules of every other
// read.
class ObjectRecords {
 public:
  ObjectRecords(const std::string& path, FileSystem& files) : m_path(path), m_files(files) {}
  ~ObjectRecords();
  ObjectRecords(const ObjectRecords&) = delete;
  ObjectRecords& operator=(const ObjectRecords&) = delete;

  // Object j (< objectCount) of part, as its part's listing and selecting it read it, into
  // entry and values. Throws CacheError.
  void read(const IndexedPart& part, std::size_t j, ObjectEntry& entry, ObjectValues& values);

 private:
  static constexpr std::int64_t kFollowingWindow = 4096;
  static constexpr std::int64_t kJumpWindow = 1024;

  // Reads the window from offset: kFollowingWindow bytes when offset is in or just after the
  // window, else kJumpWindow; fewer at the end of the file.
  void load(std::int64_t offset);
  // The record `steps` records after the one at mark, from the window; false when they do not
  // all lie in it.
  bool fromWindow(std::int32_t mark, std::size_t steps, ObjectEntry& entry,
                  ObjectValues& values) const;

  const std::string& m_path;
  FileSystem& m_files;
  std::unique_ptr<PlatformFile> m_platformFile;
  std::int64_t m_length = 0;
  std::array<std::byte, kFollowingWindow> m_window{};
  std::int64_t m_windowStart = 0;
  std::int64_t m_windowLength = 0;
  std::optional<CacheFile> m_file;
};

}  // namespace zelmora
