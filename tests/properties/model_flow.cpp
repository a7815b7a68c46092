#include "tests/properties/model_flow.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/format.h"
#include "search/coordinate_search.h"
#include "tests/properties/model_search_host.h"
#include "tests/support/temp_file.h"
#include "text/value_text.h"

namespace zelmora::test {
namespace {

// Clicks of the search button per search box; every match runs two selections.
constexpr int kSearchClicks = 16;

struct Selection {
  PartValues partValues{};
  ObjectList objects;
  std::optional<ObjectValues> firstObjectValues;
};

// The value an unedited box gives back: the shown text, normalised and converted.
std::optional<float> throughText(float value) {
  return parseValue(normalizeDecimal(formatValue(value)));
}

// The texts the unedited boxes of a block hold, in save order; none if one of them would not
// read back to the same bits.
template <std::size_t kCount>
std::optional<std::vector<SlotText>> boxTexts(ValueBlockKind kind,
                                              const std::array<float, kCount>& values,
                                              FlowReport& report) {
  std::vector<SlotText> texts;
  for (const int slot : savedSlots(kind)) {
    const float value = values[static_cast<std::size_t>(slot)];
    const std::optional<float> read = throughText(value);
    if (!read || std::bit_cast<std::uint32_t>(*read) != std::bit_cast<std::uint32_t>(value)) {
      report.broken.push_back("the text of slot " + std::to_string(slot) + " does not read back");
      return std::nullopt;
    }
    texts.push_back({slot, normalizeDecimal(formatValue(value))});
  }
  return texts;
}

Selection selectPart(const std::string& path, const PartTable& table, std::int32_t k,
                     FlowReport& report) {
  Selection selection;
  SelectedPart selected = zelmora::selectPart(path, table, k);
  selection.partValues = selected.values;
  selection.objects = std::move(selected.objects);
  ++report.partsSelected;
  if (selection.objects.empty()) {
    return selection;
  }
  // One opening for all of the part's objects: a selection of each would only add openings.
  const std::vector<ObjectValues> values = readObjects(path, selection.objects);
  selection.firstObjectValues = values.front();
  report.objectsRead += static_cast<int>(values.size());
  return selection;
}

// Through a stream rather than std::filesystem::copy_file, whose copy gives up on EINTR and so
// fails under the fuzzer's timer signal.
void writeCopy(const std::string& copyPath, const std::string& bytes) {
  std::ofstream out(copyPath, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) {
    throw std::runtime_error("cannot write the copy " + copyPath);
  }
}

// Saves the unedited texts of a block into the copy, as the save button would.
template <std::size_t kCount>
bool saveUnedited(const std::string& copyPath, const SaveRecords& records, ValueBlockKind kind,
                  const std::array<float, kCount>& values, FlowReport& report) {
  const std::optional<std::vector<SlotText>> texts = boxTexts(kind, values, report);
  if (!texts) {
    return false;
  }
  try {
    if (saveSlotTexts(copyPath, records, *texts)) {
      report.broken.push_back("an unedited box does not convert");
      return false;
    }
  } catch (const RecordChanged&) {
    report.broken.push_back("the record check refuses an unchanged record");
    return false;
  }
  ++report.savesDone;
  return true;
}

// Saves a block into the copy of length bytes: a block that does not lie wholly inside the file
// is refused before anything is written, any other is saved.
template <std::size_t kCount>
bool saveBlock(const std::string& copyPath, const SaveRecords& records, ValueBlockKind kind,
               const std::array<float, kCount>& values, std::int64_t length, FlowReport& report) {
  const std::int32_t valueOffset =
      records.object ? records.object->valueOffset : records.part.valueOffset;
  if (std::int64_t{valueOffset} + std::int64_t{kCount} * format::kValueSize > length) {
    const std::optional<std::vector<SlotText>> texts = boxTexts(kind, values, report);
    if (!texts) {
      return false;
    }
    try {
      static_cast<void>(saveSlotTexts(copyPath, records, *texts));
      report.broken.push_back("a save past the end of the file went through");
    } catch (const CacheError& error) {
      if (error.kind() != CacheErrorKind::RecordPastEnd) {
        report.broken.push_back("a save past the end failed for another reason");
      }
    }
    return true;
  }
  return saveUnedited(copyPath, records, kind, values, report);
}

void saveIntoCopy(const std::string& path, const std::string& copyPath, const PartEntry& part,
                  const Selection& selection, FlowReport& report) {
  const std::string original = readWholeFile(path);
  writeCopy(copyPath, original);
  const auto length = static_cast<std::int64_t>(original.size());

  if (!saveBlock(copyPath, {.part = part}, ValueBlockKind::Part, selection.partValues, length,
                 report)) {
    return;
  }
  if (selection.firstObjectValues &&
      !saveBlock(copyPath, {.part = part, .object = selection.objects.front()},
                 ValueBlockKind::Object, *selection.firstObjectValues, length, report)) {
    return;
  }
  if (readWholeFile(copyPath) != original) {
    report.broken.push_back("saving unchanged values changed bytes of the file");
  }
}

// The search boxes take the decimal point.
std::string searchText(float value) {
  std::string text = formatValue(value);
  std::replace(text.begin(), text.end(), ',', '.');
  return text;
}

void searchUntilAPassEnds(const std::string& path, const PartTable& table,
                          const ObjectCounts& counts, const SearchBoxTexts& texts,
                          FlowReport& report) {
  ModelSearchHost host(path, table);
  SearchCursor cursor;
  for (int click = 0; click < kSearchClicks; ++click) {
    const SearchResult result = searchNext(path, table, counts, texts, cursor, host);
    if (result.outcome == SearchOutcome::Found) {
      ++report.searchMatches;
      if (host.selectedPart != result.part || host.selectedObject != result.object ||
          cursor.partIndex != result.part || cursor.objectIndex != result.object + 1) {
        report.broken.push_back("a match is not the selection or the cursor does not follow it");
        return;
      }
      continue;
    }
    if (result.outcome == SearchOutcome::Failed && result.part >= 0) {
      // A damaged part or object of a match: the click ends there and the next goes on.
      const bool movedOn = cursor.partIndex > result.part ||
                           (cursor.partIndex == result.part && cursor.objectIndex > result.object);
      if (!movedOn) {
        report.broken.push_back("a failed selection left the cursor at its match");
        return;
      }
      continue;
    }
    if (result.outcome == SearchOutcome::Failed) {
      report.broken.push_back("the search failed on a readable file");
    } else if (result.outcome == SearchOutcome::NotFound && !(cursor == SearchCursor{})) {
      report.broken.push_back("a pass without a match left the cursor away from the start");
    }
    return;
  }
}

void searchAround(const std::string& path, const PartTable& table, const ObjectCounts& counts,
                  const std::optional<Selection>& first, FlowReport& report) {
  searchUntilAPassEnds(path, table, counts, {"0", "0", "0", "99"}, report);
  if (first && first->firstObjectValues) {
    const ObjectValues& values = *first->firstObjectValues;
    searchUntilAPassEnds(path, table, counts,
                         {searchText(values[0]), searchText(values[1]), searchText(values[2]), "1"},
                         report);
  }
}

}  // namespace

FlowReport runModelFlow(const std::string& path, const std::string& copyPath) {
  FlowReport report;
  OpenedFile opened;
  try {
    opened = openFile(path);
  } catch (const CacheError&) {
    return report;
  }
  const PartTable& table = opened.table;
  const ObjectCounts& counts = opened.counts;
  report.opened = true;

  std::optional<Selection> first;
  for (std::int32_t k = 0; k < table.partCount(); ++k) {
    try {
      Selection selection = selectPart(path, table, k, report);
      if (k == 0) {
        first = std::move(selection);
      }
    } catch (const CacheError&) {
      ++report.failedSelections;
    }
  }
  if (first) {
    try {
      saveIntoCopy(path, copyPath, table.entry(0), *first, report);
    } catch (const CacheError&) {
      report.broken.push_back("saving into an unchanged copy raised CacheError");
    }
  }
  searchAround(path, table, counts, first, report);
  return report;
}

}  // namespace zelmora::test
