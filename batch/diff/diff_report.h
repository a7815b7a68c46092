// What the diff finds, as events for an output to write as they come, in the order of the files.
#pragma once

#include <cstdint>
#include <string>

#include "batch/address.h"
#include "model/cache_error.h"

namespace zelmora {

enum class DiffSide { Old, New };

// A part or an object of one file, by its place in the lists and its list text.
struct RecordRef {
  Address address;   // 0-based as the list rows
  std::string name;  // UTF-8, as the list shows it

  [[nodiscard]] bool isPart() const noexcept { return !address.object; }
};

// One record in both files: the same name, or a renamed record.
struct RecordPair {
  RecordRef oldRecord;
  RecordRef newRecord;
};

// A slot whose bits differ and that the tolerance does not hide.
struct SlotChange {
  int slot = 0;
  float oldValue = 0;
  float newValue = 0;
};

struct RecordCounts {
  std::int64_t changed = 0;  // aligned records with at least one reported slot change
  std::int64_t added = 0;
  std::int64_t removed = 0;
  std::int64_t renamed = 0;
  std::int64_t moved = 0;   // paired by a name found once in each list, in another order
  std::int64_t failed = 0;  // parts only: aligned parts whose listing failed in either file
};

struct DiffSummary {
  RecordCounts parts;
  RecordCounts objects;

  // Whether anything was reported; a part that could not be compared counts, since the files
  // cannot be called equal then.
  [[nodiscard]] bool differs() const noexcept;
};

class DiffReport {
 public:
  virtual ~DiffReport() = default;

  // Both files opened; every other event follows.
  virtual void begin() = 0;
  // The next events up to the next partPair, added or removed part belong to these parts.
  virtual void partPair(const RecordPair& parts) = 0;
  virtual void changed(const RecordPair& records, const SlotChange& change) = 0;
  virtual void renamed(const RecordPair& records) = 0;
  // A record of the same name in both files whose place among the others changed.
  virtual void moved(const RecordPair& records) = 0;
  // A record only in the new file, with its address there.
  virtual void added(const RecordRef& record) = 0;
  // A record only in the old file, with its address there.
  virtual void removed(const RecordRef& record) = 0;
  // The reads of an aligned part failed in that file; the pair is compared no further.
  virtual void failed(DiffSide side, const RecordRef& part, const CacheError& error) = 0;
  virtual void finish(const DiffSummary& summary) = 0;
};

}  // namespace zelmora
