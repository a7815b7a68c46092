/*
 * Compares two files and tells a report what differs. The constructor opens both files; run aligns
 * their parts by name, then reads the contents of the paired parts ahead on several threads while
 * this thread walks the pairs in order. Each pair has its own slots compared first, then its
 * objects, which are aligned and compared the same way. Report events and counts come from the
 * walking thread alone, so neither needs a lock.
 */
#include "batch/diff/file_diff.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <iterator>
#include <optional>
#include <span>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/diff/record_alignment.h"
#include "batch/diff/slot_difference.h"
#include "batch/ordered_prefetch.h"
#include "model/display_name.h"

namespace zelmora {
namespace {

// Reading threads, and part pairs read ahead per thread: enough to keep both files' reads going
// while one pair is compared, few enough that memory stays that of a handful of part pairs.
constexpr unsigned kMostReadingThreads = 8;
// With 8 threads, up to 16 part pairs are read ahead.
constexpr std::size_t kPairsAheadPerThread = 2;

// A record whose names differ is still the same record when at most half of its slots changed.
bool alikeBlocks(std::span<const float> oldBlock, std::span<const float> newBlock) {
  // Doubling the count avoids rounding half of an odd size: of 5 slots, 2 changes pass (4 <= 5)
  // and 3 do not (6 > 5).
  return 2 * differingSlotCount(oldBlock, newBlock) <= static_cast<int>(oldBlock.size());
}

// Compares bits, not numbers: 0.0 and -0.0 differ, and a NaN equals itself when its bits match.
// The length comes from the old block, so the new one must be at least as long.
bool sameBits(std::span<const float> oldBlock, std::span<const float> newBlock) {
  return std::memcmp(oldBlock.data(), newBlock.data(), oldBlock.size_bytes()) == 0;
}

// The names are views, not copies, so the text behind the records must outlive the result.
template <typename Records>
std::vector<std::string_view> namesOf(const Records& records) {
  std::vector<std::string_view> names;
  names.reserve(records.size());
  for (const auto& record : records) {
    names.emplace_back(record.name);
  }
  return names;
}

// One side of an aligned part pair: its contents, or why they could not be read.
struct PartRead {
  // readSide fills exactly one of the two.
  std::optional<PartContents> contents;
  std::optional<CacheError> error;
};

struct PartPairRead {
  PartRead oldPart;
  PartRead newPart;
};

// Keeps a CacheError as a value, so a read that fails on another thread is reported when the walk
// reaches its pair and does not end the diff. Other exceptions pass through.
PartRead readSide(const std::string& path, const PartTable& table, std::int32_t k,
                  FileSystem& files) {
  try {
    return {readPartContents(path, table, k, files), std::nullopt};
  } catch (const CacheError& error) {
    return {std::nullopt, error};
  }
}

class FileDiff {
 public:
  FileDiff(const std::string& oldPath, const std::string& newPath, const DiffOptions& options,
           DiffReport& report, FileSystem& files)
      : m_oldPath(oldPath),
        m_newPath(newPath),
        m_options(options),
        m_report(report),
        m_files(files) {
    // Both opens at once, when a thread can be had; the old file's error comes first when both
    // fail.
    std::future<OpenedFile> opening;
    try {
      // The task holds references to newPath and files. If opening the old file throws, the
      // destructor of this future waits for the task, so the references stay valid as long as it
      // runs.
      opening = std::async(std::launch::async, [&] { return openFile(newPath, files); });
    } catch (const std::system_error&) {
    }
    m_old = openFile(oldPath, files);
    // An invalid future means no thread could be started, so the new file is opened here, after
    // the old one.
    m_new = opening.valid() ? opening.get() : openFile(newPath, files);
  }

  DiffSummary run() {
    m_report.begin();
    const std::vector<AlignedPair> parts = alignParts();
    std::vector<AlignedPair> compared;
    // Only pairs with a record on both sides are read. They keep the order of parts, which is what
    // matches each take in the loop below to its pair: for Same, Added, Moved, the Moved pair
    // takes the second read.
    std::copy_if(parts.begin(), parts.end(), std::back_inserter(compared),
                 [](const AlignedPair& pair) {
                   return pair.kind != Alignment::Removed && pair.kind != Alignment::Added;
                 });
    const unsigned threads = prefetchThreads(kMostReadingThreads);
    // The reading function refers to compared, which is declared first and so outlives reads.
    OrderedPrefetch<PartPairRead> reads(
        compared.size(),
        [&](std::size_t i) {
          return PartPairRead{readSide(m_oldPath, m_old.table, compared[i].oldIndex, m_files),
                              readSide(m_newPath, m_new.table, compared[i].newIndex, m_files)};
        },
        threads, threads * kPairsAheadPerThread);

    for (const AlignedPair& pair : parts) {
      switch (pair.kind) {
        case Alignment::Removed:
          ++m_summary.parts.removed;
          m_report.removed(partRef(m_old.table, pair.oldIndex));
          break;
        case Alignment::Added:
          ++m_summary.parts.added;
          m_report.added(partRef(m_new.table, pair.newIndex));
          break;
        case Alignment::Same:
        case Alignment::Renamed:
        case Alignment::Moved:
          // take must be called once for each pair in compared and for no other, or later pairs
          // would get the wrong contents.
          comparePartPair(pair, reads.take());
          break;
      }
    }
    m_report.finish(m_summary);
    return m_summary;
  }

 private:
  static RecordRef partRef(const PartTable& table, std::int32_t k) {
    return {{.part = k}, displayName(table.entry(k).name)};
  }
  static RecordRef objectRef(std::int32_t k, const ObjectList& objects, std::int32_t j) {
    return {{.part = k, .object = j}, displayName(objects[static_cast<std::size_t>(j)].name)};
  }

  std::vector<AlignedPair> alignParts() const {
    const auto oldParts =
        m_old.table.entries().first(static_cast<std::size_t>(m_old.table.partCount()));
    const auto newParts =
        m_new.table.entries().first(static_cast<std::size_t>(m_new.table.partCount()));
    // Asked only about parts that could not be paired by name. It reads both blocks on this
    // thread, before the read-ahead starts. When a read fails the answer is no, so the two are
    // told as removed and added, not as renamed.
    const auto alike = [this](std::int32_t i, std::int32_t j) {
      try {
        return alikeBlocks(selectedPartValues(m_oldPath, m_old.table, i, m_files),
                           selectedPartValues(m_newPath, m_new.table, j, m_files));
      } catch (const CacheError&) {
        return false;
      }
    };
    return alignRecords(namesOf(oldParts), namesOf(newParts), alike);
  }

  void comparePartPair(const AlignedPair& pair, const PartPairRead& read) {
    const RecordPair parts{partRef(m_old.table, pair.oldIndex),
                           partRef(m_new.table, pair.newIndex)};
    // Goes first, because the events after it are understood to belong to these parts.
    m_report.partPair(parts);
    if (pair.kind == Alignment::Renamed) {
      ++m_summary.parts.renamed;
      m_report.renamed(parts);
    }
    if (pair.kind == Alignment::Moved) {
      ++m_summary.parts.moved;
      m_report.moved(parts);
    }
    if (read.oldPart.error) {
      m_report.failed(DiffSide::Old, parts.oldRecord, *read.oldPart.error);
    }
    if (read.newPart.error) {
      m_report.failed(DiffSide::New, parts.newRecord, *read.newPart.error);
    }
    // Both sides may have failed, which gives two failed events but adds only 1 to the count. A
    // rename or move has already been told by then and stays counted.
    if (!read.oldPart.contents || !read.newPart.contents) {
      ++m_summary.parts.failed;
      return;
    }
    const PartContents& oldPart = *read.oldPart.contents;
    const PartContents& newPart = *read.newPart.contents;
    // A part counts as changed for its own slots only; changes in its objects go to the object
    // counts.
    if (compareBlocks(parts, oldPart.values, newPart.values)) {
      ++m_summary.parts.changed;
    }
    compareObjects(pair, oldPart, newPart);
  }

  // The indices in these pairs are places in the two parts' object lists, and they also index
  // objectValues, so each list must run parallel to its values.
  void compareObjects(const AlignedPair& parts, const PartContents& oldPart,
                      const PartContents& newPart) {
    const auto alike = [&](std::int32_t i, std::int32_t j) {
      return alikeBlocks(oldPart.objectValues[static_cast<std::size_t>(i)],
                         newPart.objectValues[static_cast<std::size_t>(j)]);
    };
    const std::int32_t oldK = parts.oldIndex;
    const std::int32_t newK = parts.newIndex;
    for (const AlignedPair& pair :
         alignRecords(namesOf(oldPart.objects), namesOf(newPart.objects), alike)) {
      switch (pair.kind) {
        case Alignment::Removed:
          ++m_summary.objects.removed;
          m_report.removed(objectRef(oldK, oldPart.objects, pair.oldIndex));
          break;
        case Alignment::Added:
          ++m_summary.objects.added;
          m_report.added(objectRef(newK, newPart.objects, pair.newIndex));
          break;
        case Alignment::Same:
        case Alignment::Renamed:
        case Alignment::Moved: {
          const auto& oldBlock = oldPart.objectValues[static_cast<std::size_t>(pair.oldIndex)];
          const auto& newBlock = newPart.objectValues[static_cast<std::size_t>(pair.newIndex)];
          // The common case, an unchanged object in its place, builds no names.
          const bool unchanged = sameBits(oldBlock, newBlock);
          // A moved or renamed object goes on even when its bits are equal, since the move or the
          // new name still has to be told.
          if (pair.kind == Alignment::Same && unchanged) {
            break;
          }
          RecordPair objects{objectRef(oldK, oldPart.objects, pair.oldIndex), {}};
          // Only a renamed pair has two names to build.
          objects.newRecord =
              pair.kind == Alignment::Renamed
                  ? objectRef(newK, newPart.objects, pair.newIndex)
                  : RecordRef{{.part = newK, .object = pair.newIndex}, objects.oldRecord.name};
          if (pair.kind == Alignment::Renamed) {
            ++m_summary.objects.renamed;
            m_report.renamed(objects);
          }
          if (pair.kind == Alignment::Moved) {
            ++m_summary.objects.moved;
            m_report.moved(objects);
          }
          // An object can be counted twice, for instance as renamed and as changed. Equal bits
          // could not give a change, so the slot walk is skipped for them.
          if (!unchanged && compareBlocks(objects, oldBlock, newBlock)) {
            ++m_summary.objects.changed;
          }
          break;
        }
      }
    }
  }

  // Without a tolerance every difference in bits is shown, even 0.0 against -0.0. With a tolerance
  // of 0.5, a change from 1.0 to 1.25 is left out.
  bool isShown(float oldValue, float newValue) const {
    return bitsDiffer(oldValue, newValue) &&
           !(m_options.tolerance && withinTolerance(oldValue, newValue, *m_options.tolerance));
  }

  // Reports every shown slot change of the pair; whether there was one.
  bool compareBlocks(const RecordPair& records, std::span<const float> oldBlock,
                     std::span<const float> newBlock) {
    bool any = false;
    for (std::size_t i = 0; i < oldBlock.size(); ++i) {
      if (isShown(oldBlock[i], newBlock[i])) {
        m_report.changed(records, {static_cast<int>(i), oldBlock[i], newBlock[i]});
        any = true;
      }
    }
    return any;
  }

  // These refer to the caller's arguments, which must outlive the object; diffFiles builds it and
  // runs it within one call.
  const std::string& m_oldPath;
  const std::string& m_newPath;
  const DiffOptions& m_options;
  DiffReport& m_report;
  FileSystem& m_files;
  OpenedFile m_old;
  OpenedFile m_new;
  DiffSummary m_summary;
};

}  // namespace

DiffSummary diffFiles(const std::string& oldPath, const std::string& newPath,
                      const DiffOptions& options, DiffReport& report, FileSystem& files) {
  return FileDiff(oldPath, newPath, options, report, files).run();
}

}  // namespace zelmora
