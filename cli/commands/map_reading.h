// Every read of the file the map makes, as the window's open and part selection make them: one
// part at a time, so that memory holds no more than one part's objects.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "actions/selection.h"
#include "model/file_system.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "model/value_blocks.h"

namespace zelmora::cli {

class MapReading {
 public:
  // The open of the file; every read goes through files, which must outlive this. Throws
  // CacheError.
  MapReading(std::string path, FileSystem& files);

  [[nodiscard]] std::int32_t partCount() const noexcept;
  // The objects the open counted over all entries.
  [[nodiscard]] std::int64_t countedObjects() const noexcept;
  // How many of part k's first objects the coordinate search walks.
  [[nodiscard]] std::int32_t searchedObjects(std::int32_t k) const;
  // UsageError unless 0 <= k < partCount().
  void checkPart(std::int64_t k) const;
  // Part k's name as the window's list shows it, in UTF-8.
  [[nodiscard]] std::string partName(std::int32_t k) const;
  // The listing of part k, 0 <= k < partCount(), with the values of every listed object.
  // Throws CacheError.
  [[nodiscard]] PartContents contents(std::int32_t k) const;

 private:
  std::string m_path;
  FileSystem& m_files;
  PartTable m_table;
  ObjectCounts m_counts;
};

}  // namespace zelmora::cli
