// Selecting a part or an object: what a click on a row of List1 or List2 reads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/cache_error.h"
#include "model/file_system.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "model/value_blocks.h"

namespace zelmora {

// The step of a selection: opening the file, reading the values, listing the part's objects.
enum class ReadStep { Open, Values, Listing };

// A selection that the file model ended, with the step it was at. A part selection that failed
// at the listing carries the values it had read.
class SelectionFailed : public CacheError {
 public:
  SelectionFailed(const CacheError& error, ReadStep step,
                  std::optional<PartValues> partValues = std::nullopt)
      : CacheError(error), m_step(step), m_partValues(partValues) {}

  [[nodiscard]] ReadStep step() const noexcept { return m_step; }
  [[nodiscard]] const std::optional<PartValues>& partValues() const noexcept {
    return m_partValues;
  }

 private:
  ReadStep m_step;
  std::optional<PartValues> m_partValues;
};

struct SelectedPart {
  PartValues values{};
  ObjectList objects;
};

// Part k of table (0 <= k < partCount): one reading opening, readPartValues, then listObjects
// in it. Throws SelectionFailed.
[[nodiscard]] SelectedPart selectPart(const std::string& path, const PartTable& table,
                                      std::int32_t k,
                                      FileSystem& fileSystem = FileSystem::system());

// The values part k's selection shows: its values, also when the listing fails after them.
// Throws SelectionFailed when the values themselves could not be read.
[[nodiscard]] PartValues selectedPartValues(const std::string& path, const PartTable& table,
                                            std::int32_t k,
                                            FileSystem& fileSystem = FileSystem::system());

// The object's 14 values in a reading opening of their own. Throws SelectionFailed.
[[nodiscard]] ObjectValues selectObject(const std::string& path, const ObjectEntry& object,
                                        FileSystem& fileSystem = FileSystem::system());

struct PartContents {
  PartValues values{};
  ObjectList objects;
  std::vector<ObjectValues> objectValues;  // one block per listed object
};

// What selecting part k and then each of its objects reads, all in one reading opening: its
// values, its listing and every listed object's values. Throws SelectionFailed; a failure after
// the part's values (its listing or an object's values) is at the step Listing and carries them.
[[nodiscard]] PartContents readPartContents(const std::string& path, const PartTable& table,
                                            std::int32_t k,
                                            FileSystem& fileSystem = FileSystem::system());

// The values of each of objects, in order, all in one reading opening: what selecting each of
// them reads. Throws CacheError.
[[nodiscard]] std::vector<ObjectValues> readObjects(const std::string& path,
                                                    std::span<const ObjectEntry> objects,
                                                    FileSystem& fileSystem = FileSystem::system());

}  // namespace zelmora
