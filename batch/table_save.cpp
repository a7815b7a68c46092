#include "batch/table_save.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "actions/batch_save.h"
#include "actions/slot_save.h"
#include "batch/address.h"
#include "batch/ordered_prefetch.h"
#include "batch/slot_write.h"
#include "batch/undo_list.h"
#include "model/cache_file.h"
#include "model/format.h"
#include "model/object_walk.h"
#include "model/record_check.h"
#include "model/value_blocks.h"

namespace zelmora {
namespace {

constexpr unsigned kMostReadingThreads = 8;
constexpr std::size_t kPartsAheadPerThread = 2;

std::span<const float> rowValues(std::span<const float> values, std::int64_t row) {
  return values.subspan(static_cast<std::size_t>(row) * format::kObjectValueCount,
                        format::kObjectValueCount);
}

// A part with rows whose bits differ from what the table was read with, and what the file holds
// of it now: its listing and those rows' values, read again (or why that failed).
struct ChangedPart {
  const TablePart* part = nullptr;
  std::vector<std::int64_t> rows;
  ObjectList objects;
  std::vector<ObjectValues> rowValues;  // one per row of rows
  std::optional<CacheError> error;
};

// Tells each change to the caller's listener and to the undo list, when there is one.
class Changes : public ChangeListener {
 public:
  Changes(ChangeListener* listener, UndoList* undo) : m_listener(listener), m_undo(undo) {}

  void change(const BatchChange& change) override {
    ++count;
    if (m_listener != nullptr) {
      m_listener->change(change);
    }
    if (m_undo != nullptr) {
      m_undo->change(change);
    }
  }

  std::int64_t count = 0;

 private:
  ChangeListener* m_listener;
  UndoList* m_undo;
};

// The rows of part whose bits differ from what the table was read with, and when there are any,
// the part as the file lists it now with those rows' values: read as readPartContents reads
// it, the values of the other rows left unread.
ChangedPart changedPart(const std::string& path, const OpenedFile& opened, FileSystem& files,
                        const TableOrigin& origin, const TablePart& part,
                        std::span<const float> values) {
  ChangedPart changed{.part = &part};
  for (std::int64_t r = part.firstRow; r < part.firstRow + part.rowCount; ++r) {
    if (valueBitsHash(rowValues(values, r)) != origin.rowHashes[static_cast<std::size_t>(r)]) {
      changed.rows.push_back(r);
    }
  }
  if (changed.rows.empty()) {
    return changed;
  }
  try {
    CacheFile file = CacheFile::openRead(path, files);
    // The listing starts from the end flag the part's values leave.
    static_cast<void>(readPartValues(file, opened.table.entry(part.k).valueOffset));
    changed.objects = listObjects(file, opened.table, part.k);
    if (static_cast<std::int64_t>(changed.objects.size()) == part.rowCount) {
      changed.rowValues.reserve(changed.rows.size());
      for (const std::int64_t row : changed.rows) {
        const ObjectEntry& object = changed.objects[static_cast<std::size_t>(row - part.firstRow)];
        changed.rowValues.push_back(readObjectValues(file, object.valueOffset));
      }
    }
    file.close();
  } catch (const CacheError& error) {
    changed.error = error;
  }
  return changed;
}

// The batch being built, and the rows that hold the table's values once it is saved.
class TableBatch {
 public:
  TableBatch(const OpenedFile& opened, const TableOrigin& origin, std::span<const float> values,
             ChangeListener& changes)
      : m_opened(opened),
        m_origin(origin),
        m_values(values),
        m_changes(changes),
        m_problems(std::make_shared<ProblemLines>()) {}

  // The changed rows of a part against what the file holds of it now.
  void add(const ChangedPart& changed) {
    const TablePart& part = *changed.part;
    if (static_cast<std::int64_t>(changed.objects.size()) != part.rowCount ||
        listingHash(changed.objects) != part.listingHash) {
      throw RecordChanged();
    }
    bool partInBatch = false;
    for (std::size_t i = 0; i < changed.rows.size(); ++i) {
      const std::int64_t row = changed.rows[i];
      const auto j = static_cast<std::size_t>(row - part.firstRow);
      const std::span<const float> now = changed.rowValues[i];
      const std::span<const float> wanted = rowValues(m_values, row);
      const std::uint64_t wantedHash = valueBitsHash(wanted);
      const std::uint64_t nowHash = valueBitsHash(now);
      m_settled.emplace_back(row, wantedHash);
      if (nowHash == wantedHash) {
        continue;
      }
      if (nowHash != m_origin.rowHashes[static_cast<std::size_t>(row)]) {
        throw RecordChanged();
      }
      const ObjectEntry& object = changed.objects[j];
      const Address address{.part = part.k, .object = static_cast<std::int32_t>(j)};
      bool objectInBatch = false;
      for (int slot = 0; slot < format::kObjectValueCount; ++slot) {
        const auto oldBits = std::bit_cast<std::uint32_t>(now[static_cast<std::size_t>(slot)]);
        const auto newBits = std::bit_cast<std::uint32_t>(wanted[static_cast<std::size_t>(slot)]);
        if (oldBits == newBits) {
          continue;
        }
        std::int32_t offset = 0;
        std::string problem;
        if (!writableSlotOffset(ValueBlockKind::Object, object.valueOffset, slot, m_opened.length,
                                offset, problem)) {
          m_problems->add(addressText(address) + ": " + problem);
          continue;
        }
        if (!partInBatch) {
          addRecord(recordDigest(m_opened.table.entry(part.k)));
          partInBatch = true;
        }
        if (!objectInBatch) {
          addRecord(recordDigest(object));
          objectInBatch = true;
        }
        if (!m_batch.writes.empty() && m_batch.writes.back().offset >= offset) {
          m_writesSorted = false;
        }
        m_batch.writes.push_back({offset, oldBits, newBits});
        m_changes.change({address, object.name, slot, std::bit_cast<float>(oldBits),
                          std::bit_cast<float>(newBits)});
      }
    }
  }

  [[nodiscard]] const std::shared_ptr<ProblemLines>& problems() const { return m_problems; }

  // The writes and records in offset order, a record written into twice kept once.
  SaveBatch& batch() {
    const auto byOffset = [](const auto& a, const auto& b) { return a.offset < b.offset; };
    if (!m_writesSorted) {
      std::sort(m_batch.writes.begin(), m_batch.writes.end(), byOffset);
    }
    if (!m_recordsSorted) {
      std::sort(m_batch.records.begin(), m_batch.records.end(),
                [](const RecordDigest& a, const RecordDigest& b) {
                  return a.recordOffset < b.recordOffset;
                });
      m_batch.records.erase(std::unique(m_batch.records.begin(), m_batch.records.end()),
                            m_batch.records.end());
    }
    return m_batch;
  }

  // The table's rows that the file holds once the batch is saved.
  void settle(TableOrigin& origin) const {
    for (const auto& [row, hash] : m_settled) {
      origin.rowHashes[static_cast<std::size_t>(row)] = hash;
    }
  }

 private:
  void addRecord(const RecordDigest& digest) {
    if (!m_batch.records.empty() && m_batch.records.back().recordOffset >= digest.recordOffset) {
      m_recordsSorted = false;
    }
    m_batch.records.push_back(digest);
  }

  const OpenedFile& m_opened;
  const TableOrigin& m_origin;
  std::span<const float> m_values;
  ChangeListener& m_changes;
  std::shared_ptr<ProblemLines> m_problems;
  SaveBatch m_batch;
  bool m_writesSorted = true;
  bool m_recordsSorted = true;
  std::vector<std::pair<std::int64_t, std::uint64_t>> m_settled;
};

// Every part of the table with changed rows read again, each into batch in part order; the rows
// are compared and the parts read a few ahead on other threads.
void addChangedParts(const std::string& path, const OpenedFile& opened, FileSystem& files,
                     const TableOrigin& origin, std::span<const float> values, TableBatch& batch) {
  const unsigned threads = prefetchThreads(kMostReadingThreads);
  OrderedPrefetch<ChangedPart> parts(
      origin.parts.size(),
      [&](std::size_t index) {
        return changedPart(path, opened, files, origin, origin.parts[index], values);
      },
      threads, threads * kPartsAheadPerThread);
  for (std::size_t index = 0; index < origin.parts.size(); ++index) {
    const ChangedPart part = parts.take();
    if (part.rows.empty()) {
      continue;
    }
    if (part.error) {
      // The part read when the table was made: what now fails in its records is a change.
      const CacheErrorKind kind = part.error->kind();
      if (kind == CacheErrorKind::IoError || kind == CacheErrorKind::CannotOpen) {
        throw *part.error;
      }
      throw RecordChanged();
    }
    batch.add(part);
  }
}

}  // namespace

std::int64_t saveObjectTable(const std::string& path, const OpenedFile& opened, FileSystem& files,
                             TableOrigin& origin, std::span<const float> values,
                             const ApplyOptions& options, ChangeListener* listener) {
  UndoOutput* const undoOutput = options.dryRun ? nullptr : options.undo;
  std::optional<UndoList> undo;
  if (undoOutput != nullptr) {
    undo.emplace(undoOutput->stream());
  }
  Changes changes(listener, undo ? &*undo : nullptr);
  TableBatch batch(opened, origin, values, changes);
  try {
    addChangedParts(path, opened, files, origin, values, batch);
    if (batch.problems()->count() > 0) {
      throw BatchRejected(batch.problems());
    }
  } catch (...) {
    if (undoOutput != nullptr) {
      undoOutput->discard();
    }
    throw;
  }
  if (options.dryRun) {
    return changes.count;
  }
  if (undo) {
    undo->finish();
    undoOutput->finish();
  }
  const SaveBatch& written = batch.batch();
  if (!written.writes.empty()) {
    saveBatch(path, written, files);
  }
  batch.settle(origin);
  return changes.count;
}

}  // namespace zelmora
