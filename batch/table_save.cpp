#include "batch/table_save.h"

#include <algorithm>
#include <bit>
#include <limits>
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

std::uint32_t bitsOf(float value) {
  return std::bit_cast<std::uint32_t>(value);
}

// Whether two blocks hold the same bits (a NaN the same payload, -0 not 0).
bool sameBits(std::span<const float> a, std::span<const float> b) {
  return std::ranges::equal(a, b, {}, bitsOf, bitsOf);
}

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
  std::uint64_t listingHash = 0;        // of objects, made on the reading thread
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
    changed.listingHash = listingHash(changed.objects);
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
        changed.listingHash != part.listingHash) {
      throw RecordChanged();
    }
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
      addBlock({.part = part.k, .object = static_cast<std::int32_t>(j)}, object, now, wanted);
    }
  }

  // A part's own values against those the file holds now.
  void add(const HeldPartValues& held, const PartValues& now) {
    if (sameBits(now, held.wanted)) {
      return;
    }
    if (!sameBits(now, held.read)) {
      throw RecordChanged();
    }
    addBlock({.part = held.k}, m_opened.table.entry(held.k), now, held.wanted);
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
  // Every slot of the block at address (a part's own or an object's, record holding it) whose
  // bits differ between now and wanted.
  void addBlock(const Address& address, const RecordEntry& record, std::span<const float> now,
                std::span<const float> wanted) {
    bool inBatch = false;
    for (std::size_t slot = 0; slot < now.size(); ++slot) {
      const std::uint32_t oldBits = bitsOf(now[slot]);
      const std::uint32_t newBits = bitsOf(wanted[slot]);
      if (oldBits == newBits) {
        continue;
      }
      std::int32_t offset = 0;
      std::string problem;
      if (!writableSlotOffset(blockKind(address), record.valueOffset, static_cast<int>(slot),
                              m_opened.length, offset, problem)) {
        m_problems->add(addressText(address) + ": " + problem);
        continue;
      }
      if (!inBatch) {
        addRecord(recordDigest(m_opened.table.entry(address.part)));
        if (address.object) {
          addRecord(recordDigest(record));
        }
        inBatch = true;
      }
      if (!m_batch.writes.empty() && m_batch.writes.back().offset >= offset) {
        m_writesSorted = false;
      }
      m_batch.writes.push_back({offset, oldBits, newBits});
      m_changes.change({address, record.name, static_cast<int>(slot), std::bit_cast<float>(oldBits),
                        std::bit_cast<float>(newBits)});
    }
  }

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

// What a failed read again of a part that read before means: the platform's failure as it is,
// any other a change of its records.
[[noreturn]] void throwReadAgainFailure(const CacheError& error) {
  const CacheErrorKind kind = error.kind();
  if (kind == CacheErrorKind::IoError || kind == CacheErrorKind::CannotOpen) {
    throw error;
  }
  throw RecordChanged();
}

// The held parts whose wanted values differ from those they read, in part order, with the values
// the file holds now, all read in one opening.
std::vector<std::pair<const HeldPartValues*, PartValues>> changedPartValues(
    const std::string& path, const OpenedFile& opened, FileSystem& files,
    std::span<const HeldPartValues> parts) {
  std::vector<std::pair<const HeldPartValues*, PartValues>> changed;
  for (const HeldPartValues& held : parts) {
    if (!sameBits(held.read, held.wanted)) {
      changed.emplace_back(&held, PartValues{});
    }
  }
  if (changed.empty()) {
    return changed;
  }
  std::ranges::sort(changed, {}, [](const auto& part) { return part.first->k; });
  try {
    CacheFile file = CacheFile::openRead(path, files);
    for (auto& [held, now] : changed) {
      now = readPartValues(file, opened.table.entry(held->k).valueOffset);
    }
    file.close();
  } catch (const CacheError& error) {
    throwReadAgainFailure(error);
  }
  return changed;
}

// Every part with changed values or changed rows read again, each into batch in part order, its
// own values before its rows; the rows are compared and the parts read a few ahead on other
// threads.
void addChanges(const std::string& path, const OpenedFile& opened, FileSystem& files,
                const TableOrigin& origin, std::span<const float> values,
                std::span<const HeldPartValues> heldParts, TableBatch& batch) {
  const auto partValues = changedPartValues(path, opened, files, heldParts);
  auto nextValues = partValues.begin();
  const auto addValuesUpTo = [&](std::int32_t k) {
    for (; nextValues != partValues.end() && nextValues->first->k <= k; ++nextValues) {
      batch.add(*nextValues->first, nextValues->second);
    }
  };
  const unsigned threads = prefetchThreads(kMostReadingThreads);
  OrderedPrefetch<ChangedPart> parts(
      origin.parts.size(),
      [&](std::size_t index) {
        return changedPart(path, opened, files, origin, origin.parts[index], values);
      },
      threads, threads * kPartsAheadPerThread);
  for (std::size_t index = 0; index < origin.parts.size(); ++index) {
    const ChangedPart part = parts.take();
    addValuesUpTo(part.part->k);
    if (part.rows.empty()) {
      continue;
    }
    if (part.error) {
      throwReadAgainFailure(*part.error);
    }
    batch.add(part);
  }
  addValuesUpTo(std::numeric_limits<std::int32_t>::max());
}

}  // namespace

std::int64_t saveObjectTable(const std::string& path, const OpenedFile& opened, FileSystem& files,
                             TableOrigin& origin, std::span<const float> values,
                             std::span<HeldPartValues> parts, const ApplyOptions& options,
                             ChangeListener* listener) {
  UndoOutput* const undoOutput = options.dryRun ? nullptr : options.undo;
  std::optional<UndoList> undo;
  if (undoOutput != nullptr) {
    undo.emplace(undoOutput->stream());
  }
  Changes changes(listener, undo ? &*undo : nullptr);
  TableBatch batch(opened, origin, values, changes);
  try {
    addChanges(path, opened, files, origin, values, parts, batch);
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
  try {
    if (!written.writes.empty()) {
      saveBatch(path, written, files);
    }
  } catch (...) {
    if (undoOutput != nullptr) {
      undoOutput->discard();
    }
    throw;
  }
  if (undoOutput != nullptr) {
    undoOutput->keep();
  }
  batch.settle(origin);
  for (HeldPartValues& part : parts) {
    part.read = part.wanted;
  }
  return changes.count;
}

}  // namespace zelmora
