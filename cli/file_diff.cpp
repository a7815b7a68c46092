/*
 * Compares two files and tells a DiffReport what differs, counting the same events in a
 * DiffSummary. Parts are aligned first; each aligned pair is then read from both files, its own
 * values are compared slot by slot, and its objects are aligned and compared in the same way. A
 * part present on one side alone is reported as a whole, and its objects add nothing to the
 * counts. A part that cannot be read is reported and counted, and the comparison goes on with the
 * next.
 */
#include "cli/file_diff.h"

#include <span>
#include <string_view>
#include <vector>

#include "cli/diff_reads.h"
#include "cli/record_alignment.h"
#include "cli/slot_difference.h"
#include "model/display_name.h"

namespace zelmora::cli {
namespace {

// A record whose names differ is still the same record when at most half of its slots changed.
bool alikeBlocks(std::span<const float> oldBlock, std::span<const float> newBlock) {
  // With 9 slots, 4 changes still pass (8 <= 9) and 5 do not (10 > 9). No tolerance is applied
  // here, so the option for it does not alter which records are paired.
  return 2 * differingSlotCount(oldBlock, newBlock) <= static_cast<int>(oldBlock.size());
}

template <typename Records>
std::vector<std::string_view> namesOf(const Records& records) {
  // The views point into the records' own names, so the records must outlive the alignment that
  // uses them.
  std::vector<std::string_view> names;
  names.reserve(records.size());
  for (const auto& record : records) {
    names.emplace_back(record.name);
  }
  return names;
}

// Good for one run(): the summary starts at zero and is only ever added to. The paths, the options
// and the report are held by reference and must outlive the object.
class FileDiff {
 public:
  FileDiff(const std::string& oldPath, const std::string& newPath, const DiffOptions& options,
           DiffReport& report)
      : m_oldPath(oldPath),
        m_newPath(newPath),
        m_options(options),
        m_report(report),
        m_old(openForDiff(oldPath)),
        m_new(openForDiff(newPath)) {}

  DiffSummary run() {
    m_report.begin();
    // The table may list more entries than it has parts; just the first partCount() take part in
    // the comparison.
    const auto oldParts =
        m_old.table.entries().first(static_cast<std::size_t>(m_old.table.partCount()));
    const auto newParts =
        m_new.table.entries().first(static_cast<std::size_t>(m_new.table.partCount()));
    // Reads both blocks from the files each time it is asked. One that cannot be read makes the
    // two parts unlike instead of ending the diff.
    const auto alike = [this](std::int32_t i, std::int32_t j) {
      try {
        return alikeBlocks(readPartBlock(m_oldPath, m_old.table, i),
                           readPartBlock(m_newPath, m_new.table, j));
      } catch (const CacheError&) {
        return false;
      }
    };
    for (const AlignedPair& pair : alignRecords(namesOf(oldParts), namesOf(newParts), alike)) {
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
        // Both kinds need their contents compared; comparePartPair() reports the new name itself.
        case Alignment::Renamed:
          comparePartPair(pair);
          break;
      }
    }
    m_report.finish(m_summary);
    return m_summary;
  }

 private:
  // The -1 in place of an object index marks the record as the part itself.
  static RecordRef partRef(const PartTable& table, std::int32_t k) {
    return {k, -1, displayName(table.entry(k).name)};
  }
  static RecordRef objectRef(std::int32_t k, const ObjectList& objects, std::int32_t j) {
    return {k, j, displayName(objects[static_cast<std::size_t>(j)].name)};
  }

  // The part's contents, or nullopt after reporting why they could not be read.
  std::optional<PartContents> readSide(DiffSide side, const RecordRef& part) {
    const bool old = side == DiffSide::Old;
    try {
      return readPartContents(old ? m_oldPath : m_newPath, old ? m_old.table : m_new.table,
                              part.part);
    } catch (const CacheError& error) {
      m_report.failed(side, part, error);
      return std::nullopt;
    }
  }

  void comparePartPair(const AlignedPair& pair) {
    const RecordPair parts{partRef(m_old.table, pair.oldIndex),
                           partRef(m_new.table, pair.newIndex)};
    m_report.partPair(parts);
    if (pair.kind == Alignment::Renamed) {
      // Counted before the contents are read, so a renamed part that then fails to read counts
      // both as renamed and as failed.
      ++m_summary.parts.renamed;
      m_report.renamed(parts);
    }
    // Both sides are read before either is checked, so when both fail both reasons are reported,
    // yet the pair counts as one failed part.
    const std::optional<PartContents> oldPart = readSide(DiffSide::Old, parts.oldRecord);
    const std::optional<PartContents> newPart = readSide(DiffSide::New, parts.newRecord);
    if (!oldPart || !newPart) {
      ++m_summary.parts.failed;
      return;
    }
    // Only the part's own values make it changed; differences in its objects go to the objects'
    // counts.
    if (compareBlocks(parts, oldPart->values, newPart->values)) {
      ++m_summary.parts.changed;
    }
    compareObjects(pair, *oldPart, *newPart);
  }

  void compareObjects(const AlignedPair& parts, const PartContents& oldPart,
                      const PartContents& newPart) {
    // The object values are already in memory, so unlike the test for parts this one reads no
    // file.
    const auto alike = [&](std::int32_t i, std::int32_t j) {
      return alikeBlocks(oldPart.objectValues[static_cast<std::size_t>(i)],
                         newPart.objectValues[static_cast<std::size_t>(j)]);
    };
    // The same part may stand at different places in the two files, say 3 in the old and 4 in the
    // new, so each object is reported under its own side's index.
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
        case Alignment::Renamed: {
          const auto& oldBlock = oldPart.objectValues[static_cast<std::size_t>(pair.oldIndex)];
          const auto& newBlock = newPart.objectValues[static_cast<std::size_t>(pair.newIndex)];
          const bool renamed = pair.kind == Alignment::Renamed;
          // A renamed pair goes on even when no slot differs, since the new name alone is worth a
          // report.
          if (!renamed && !hasShownChange(oldBlock, newBlock)) {
            break;
          }
          const RecordPair objects{objectRef(oldK, oldPart.objects, pair.oldIndex),
                                   objectRef(newK, newPart.objects, pair.newIndex)};
          if (renamed) {
            ++m_summary.objects.renamed;
            m_report.renamed(objects);
          }
          // One pair may add to both counts, renamed and changed.
          if (compareBlocks(objects, oldBlock, newBlock)) {
            ++m_summary.objects.changed;
          }
          break;
        }
      }
    }
  }

  bool isShown(float oldValue, float newValue) const {
    // Without a tolerance the first test decides alone. A tolerance can only hide a difference,
    // never show one.
    return bitsDiffer(oldValue, newValue) &&
           !(m_options.tolerance && withinTolerance(oldValue, newValue, *m_options.tolerance));
  }

  // The common case, an unchanged object, builds no names.
  bool hasShownChange(std::span<const float> oldBlock, std::span<const float> newBlock) const {
    // The loop runs over the old block's length, so the new block must hold at least as many
    // values.
    for (std::size_t i = 0; i < oldBlock.size(); ++i) {
      if (isShown(oldBlock[i], newBlock[i])) {
        return true;
      }
    }
    return false;
  }

  // Reports every shown slot change of the pair; whether there was one.
  bool compareBlocks(const RecordPair& records, std::span<const float> oldBlock,
                     std::span<const float> newBlock) {
    bool any = false;
    for (std::size_t i = 0; i < oldBlock.size(); ++i) {
      if (isShown(oldBlock[i], newBlock[i])) {
        // The slot's index goes along with both values, and the report gets one call for each slot
        // shown.
        m_report.changed(records, {static_cast<int>(i), oldBlock[i], newBlock[i]});
        any = true;
      }
    }
    return any;
  }

  const std::string& m_oldPath;
  const std::string& m_newPath;
  const DiffOptions& m_options;
  DiffReport& m_report;
  OpenedFile m_old;
  OpenedFile m_new;
  DiffSummary m_summary;
};

}  // namespace

DiffSummary diffFiles(const std::string& oldPath, const std::string& newPath,
                      const DiffOptions& options, DiffReport& report) {
  // The object lives until the end of this statement, long enough for the references it holds; the
  // summary is returned by value.
  return FileDiff(oldPath, newPath, options, report).run();
}

}  // namespace zelmora::cli
