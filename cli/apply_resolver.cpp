#include "cli/apply_resolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <mutex>

#include "actions/slot_save.h"
#include "cli/address.h"
#include "cli/export_name.h"
#include "cli/export_table.h"
#include "cli/quoted_text.h"
#include "cli/usage_error.h"
#include "model/cache_error.h"
#include "model/display_name.h"
#include "model/format.h"
#include "model/value_blocks.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {

// A part as the rows that name it are checked: its values, and its objects with theirs.
struct EditResolver::LoadedPart {
  std::int32_t k = -1;
  std::string partError;  // why not even the part's values read, when they did not
  PartValues values{};
  ObjectList objects;
  std::vector<ObjectValues> objectValues;
  std::string listingError;  // why the objects are not known, when they are not
};

// The parts read last, shared by the threads that check rows: the rows of a part mostly come
// one after another, in one block or two that are checked at the same time.
class EditResolver::RecentParts {
 public:
  std::shared_ptr<const LoadedPart> find(std::int32_t k) {
    const std::lock_guard lock(m_mutex);
    for (const std::shared_ptr<const LoadedPart>& part : m_parts) {
      if (part && part->k == k) {
        return part;
      }
    }
    return nullptr;
  }
  void add(std::shared_ptr<const LoadedPart> part) {
    const std::lock_guard lock(m_mutex);
    m_parts[m_next++ % m_parts.size()] = std::move(part);
  }

 private:
  std::mutex m_mutex;
  std::array<std::shared_ptr<const LoadedPart>, 8> m_parts;
  std::size_t m_next = 0;
};

// The checks of rows that need nothing of the rows before them, in input order, kept small:
// the thread that takes them reads every row's.
class EditResolver::CheckedRows : public EditSink::Ahead {
 public:
  static constexpr std::size_t kMostCells = 1 << 14;
  static constexpr std::size_t kMostProblemBytes = 1 << 16;

  // A cell of a row that does not simply hold the file's value: a slot that does not exist, one
  // with a problem (both with the next text in problems), or one that changes.
  enum class CellKind : std::uint8_t { OutOfRange, Problem, Changed };
  struct Cell {
    CellKind kind = CellKind::Changed;
    std::uint32_t index = 0;  // among the row's cells
    std::int32_t offset = 0;  // where a changed slot lies
    std::uint32_t oldBits = 0;
    std::uint32_t newBits = 0;
  };
  struct Row {
    Address address;
    std::uint32_t slots = 0;  // the existing slots the row's cells name
    std::uint32_t objectCount = 0;
    std::uint32_t firstCell = 0;  // the row's cells in cells
    std::uint32_t cellCount = 0;
    bool problem = false;  // the row has a problem of its own, the next text in problems
    bool problemNamesAddress = true;
    // No cell has a problem and none names a slot twice: only the slots given before decide.
    bool plain = true;
    RecordDigest digest;     // the object's, for a row with changes
    std::int32_t name = -1;  // in names, for a row with changes when a listener hears them
  };

  explicit CheckedRows(const EditResolver& resolver) : m_resolver(resolver) {}
  // Once the checks hold many cells or problem texts, the rows after are checked as they are
  // taken, so that the blocks under way stay small whatever the rows are.
  bool check(const RowEdit& row) override {
    if (cells.size() >= kMostCells || problemBytes >= kMostProblemBytes) {
      return false;
    }
    m_resolver.check(row, *this);
    return true;
  }

  const Row& nextRow() { return rows[m_nextRow++]; }
  // The problem texts, which each row with a problem and each OutOfRange or Problem cell takes
  // in turn.
  const std::string& nextProblem() { return problems[m_nextProblem++]; }
  // Forgets every row, and keeps the part.
  void clear() {
    rows.clear();
    cells.clear();
    problems.clear();
    problemBytes = 0;
    names.clear();
    m_nextRow = 0;
    m_nextProblem = 0;
  }

  std::vector<Row> rows;
  std::vector<Cell> cells;
  std::vector<std::string> problems;
  std::size_t problemBytes = 0;
  std::vector<std::string> names;
  std::shared_ptr<const LoadedPart> part;  // the part of the row checked last

 private:
  const EditResolver& m_resolver;
  std::size_t m_nextRow = 0;
  std::size_t m_nextProblem = 0;
};

// The slots given so far for part k, so that a second one is refused.
struct EditResolver::SeenSlots {
  std::uint32_t part = 0;
  std::vector<std::uint16_t> objects;
  // The objects whose records the batch holds.
  std::vector<bool> objectsInBatch;
};

namespace {

std::optional<std::uint32_t> readBits(std::string_view text) {
  std::uint32_t bits = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  if (text.size() != 8 || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return bits;
}

std::optional<float> readNumber(std::string_view text) {
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<float> readText(std::string_view text, TextStyle style) {
  switch (style) {
    case TextStyle::Point:
      return readValueText(text, false);
    case TextStyle::Comma:
      return readValueText(text, true);
    case TextStyle::Either:
      break;
  }
  return parseValue(normalizeDecimal(text));
}

// "слот 3 (rot0)": a slot as the problems name it.
std::string slotText(int slot, bool isObject) {
  return "слот " + std::to_string(slot) + " (" +
         (isObject ? objectSlotName(slot) : partSlotName(slot)) + ")";
}

// The new bits of a cell into bits: those of the one spelling that differs from the file, or
// the file's when none does. False, with the problem, when a spelling does not read or two that
// differ disagree. Not an optional result: that came back through memory, a stall on each cell.
bool newBits(const CellEdit& cell, std::uint32_t current, std::uint32_t& bits,
             std::string& problem) {
  std::optional<std::uint32_t> changed;
  const auto consider = [&](std::uint32_t given) {
    if (given != current) {
      if (changed && *changed != given) {
        problem = "«text», «bits» и «value» называют разные значения";
        return false;
      }
      changed = given;
    }
    return true;
  };
  if (cell.text) {
    const std::optional<float> value =
        cell.textValue ? cell.textValue : readText(*cell.text, cell.textStyle);
    if (!value) {
      problem = quotedText(*cell.text) + " не является значением";
      return false;
    }
    if (!consider(std::bit_cast<std::uint32_t>(*value))) {
      return false;
    }
  }
  if (cell.bits) {
    const std::optional<std::uint32_t> given = readBits(*cell.bits);
    if (!given) {
      problem = "биты " + quotedText(*cell.bits) + " — не 8 шестнадцатеричных цифр";
      return false;
    }
    if (!consider(*given)) {
      return false;
    }
  }
  if (cell.number) {
    const std::optional<float> value = readNumber(*cell.number);
    if (!value) {
      problem = "число " + std::string(*cell.number) + " вне диапазона float";
      return false;
    }
    if (!consider(std::bit_cast<std::uint32_t>(*value))) {
      return false;
    }
  }
  bits = changed.value_or(current);
  return true;
}

}  // namespace

EditResolver::EditResolver(const std::string& path, const OpenedFile& opened,
                           std::int64_t fileLength, FileSystem& files, ChangeListener* listener)
    : m_path(path),
      m_opened(opened),
      m_fileLength(fileLength),
      m_files(files),
      m_listener(listener),
      m_recent(std::make_unique<RecentParts>()),
      m_here(std::make_unique<CheckedRows>(*this)),
      m_seen(static_cast<std::size_t>(opened.table.partCount())),
      m_partInBatch(static_cast<std::size_t>(opened.table.partCount())),
      m_problems(std::tmpfile()) {
  if (m_problems == nullptr) {
    throw CacheError::ioError("создать временный файл", 0, std::strerror(errno));
  }
}

EditResolver::~EditResolver() {
  std::fclose(m_problems);
}

std::unique_ptr<EditSink::Ahead> EditResolver::ahead() {
  return std::make_unique<CheckedRows>(*this);
}

std::shared_ptr<const EditResolver::LoadedPart> EditResolver::readPart(std::int32_t k) const {
  if (std::shared_ptr<const LoadedPart> recent = m_recent->find(k)) {
    return recent;
  }
  auto loaded = std::make_shared<LoadedPart>();
  loaded->k = k;
  try {
    SelectedPart selected = selectPart(m_path, m_opened.table, k, m_files);
    loaded->values = selected.values;
    loaded->objectValues = readObjects(m_path, selected.objects, m_files);
    loaded->objects = std::move(selected.objects);
  } catch (const SelectionFailed& error) {
    if (error.partValues()) {
      loaded->values = *error.partValues();
      loaded->listingError = error.what();
    } else {
      loaded->partError = error.what();
    }
  } catch (const CacheError& error) {
    loaded->objects.clear();
    loaded->objectValues.clear();
    loaded->listingError = error.what();
  }
  m_recent->add(loaded);
  return loaded;
}

void EditResolver::check(const RowEdit& row, CheckedRows& checked) const {
  CheckedRows::Row& verdict = checked.rows.emplace_back();
  verdict.firstCell = static_cast<std::uint32_t>(checked.cells.size());
  const auto refuse = [&](std::string message) {
    verdict.problem = true;
    checked.problemBytes += message.size();
    checked.problems.push_back(std::move(message));
  };
  try {
    verdict.address = parseAddress(row.address, "адрес");
  } catch (const UsageError& error) {
    verdict.problemNamesAddress = false;
    refuse(error.what());
    return;
  }
  const Address& address = verdict.address;
  const std::int32_t partCount = m_opened.table.partCount();
  if (address.part >= partCount) {
    refuse("части " + std::to_string(address.part) + " нет: частей в файле " +
           std::to_string(partCount));
    return;
  }
  if (!checked.part || checked.part->k != address.part) {
    checked.part = readPart(address.part);
  }
  const LoadedPart& loaded = *checked.part;
  if (!loaded.partError.empty()) {
    refuse("часть не читается: " + loaded.partError);
    return;
  }
  const RecordEntry* record = &m_opened.table.entry(address.part);
  std::span<const float> values = loaded.values;
  const bool isObject = address.object.has_value();
  if (isObject) {
    if (!loaded.listingError.empty()) {
      refuse("объекты части не читаются: " + loaded.listingError);
      return;
    }
    const auto j = static_cast<std::size_t>(*address.object);
    if (j >= loaded.objects.size()) {
      refuse("объекта " + std::to_string(j) + " нет: объектов в части " +
             std::to_string(loaded.objects.size()));
      return;
    }
    record = &loaded.objects[j];
    values = loaded.objectValues[j];
    verdict.objectCount = static_cast<std::uint32_t>(loaded.objects.size());
  }
  const bool exported = row.nameSpelling == NameSpelling::Exported;
  if (row.name && !(exported ? isExportedName(record->name, *row.name)
                             : *row.name == displayName(record->name))) {
    const std::string name = exported ? exportedName(record->name) : displayName(record->name);
    refuse("имя " + quotedText(*row.name) + " не совпадает с именем в файле " + quotedText(name));
    return;
  }

  const auto kind = isObject ? ValueBlockKind::Object : ValueBlockKind::Part;
  const std::span<const int> saved = savedSlots(kind);
  bool changes = false;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    const CellEdit& cell = row.cells[i];
    const auto notable = [&](CheckedRows::CellKind cellKind) -> CheckedRows::Cell& {
      return checked.cells.emplace_back(
          CheckedRows::Cell{.kind = cellKind, .index = static_cast<std::uint32_t>(i)});
    };
    const auto fail = [&](CheckedRows::CellKind failed, std::string message) {
      notable(failed);
      checked.problemBytes += message.size();
      checked.problems.push_back(std::move(message));
      verdict.plain = false;
    };
    if (cell.slot < 0 || cell.slot >= static_cast<int>(values.size())) {
      fail(CheckedRows::CellKind::OutOfRange,
           "слот " + std::to_string(cell.slot) + " не существует: слоты " +
               (isObject ? std::string("объекта 0..13") : std::string("части 0..18")));
      continue;
    }
    const auto bit = static_cast<std::uint32_t>(1) << cell.slot;
    if ((verdict.slots & bit) != 0) {
      verdict.plain = false;
    }
    verdict.slots |= bit;
    const auto named = [&] { return slotText(cell.slot, isObject); };
    const std::uint32_t current =
        std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(cell.slot)]);
    std::uint32_t bits = 0;
    std::string why;
    if (!newBits(cell, current, bits, why)) {
      fail(CheckedRows::CellKind::Problem, named() + ": " + why);
      continue;
    }
    if (bits == current) {
      continue;
    }
    if (std::find(saved.begin(), saved.end(), cell.slot) == saved.end()) {
      fail(CheckedRows::CellKind::Problem, named() + " — разделитель, он не записывается");
      continue;
    }
    std::int32_t offset = 0;
    try {
      offset = slotOffset(record->valueOffset, cell.slot);
    } catch (const CacheError& error) {
      fail(CheckedRows::CellKind::Problem, named() + ": " + error.what());
      continue;
    }
    if (std::int64_t{offset} + format::kValueSize > m_fileLength) {
      fail(CheckedRows::CellKind::Problem,
           named() + " лежит за концом файла (смещение " + std::to_string(offset) + ")");
      continue;
    }
    CheckedRows::Cell& changed = notable(CheckedRows::CellKind::Changed);
    changed.offset = offset;
    changed.oldBits = current;
    changed.newBits = bits;
    changes = true;
  }
  verdict.cellCount = static_cast<std::uint32_t>(checked.cells.size() - verdict.firstCell);
  if (changes) {
    if (isObject) {
      verdict.digest = recordDigest(*record);
    }
    if (m_listener != nullptr) {
      verdict.name = static_cast<std::int32_t>(checked.names.size());
      checked.names.push_back(record->name);
    }
  }
}

void EditResolver::problem(const char* whereWord, std::int64_t whereNumber,
                           const std::string& message) {
  ++m_problemCount;
  const std::string line =
      std::string(whereWord) + " " + std::to_string(whereNumber) + ": " + message + "\n";
  if (std::fwrite(line.data(), 1, line.size(), m_problems) != line.size()) {
    throw CacheError::ioError("записать временный файл", 0, std::strerror(errno));
  }
}

void EditResolver::rowProblem(const RowEdit& row, const std::string& message) {
  problem(row.whereWord, row.whereNumber, row.address + ": " + message);
}

void EditResolver::notApplied(const std::string& list, std::int64_t count) {
  m_notApplied.push_back("«" + list + "»: " + std::to_string(count));
}

void EditResolver::row(const RowEdit& row, Ahead* ahead) {
  if (ahead != nullptr) {
    // Every Ahead the reader holds came from ahead() above.
    take(row, static_cast<CheckedRows&>(*ahead));
    return;
  }
  m_here->clear();
  check(row, *m_here);
  take(row, *m_here);
}

void EditResolver::take(const RowEdit& row, CheckedRows& checked) {
  const CheckedRows::Row& verdict = checked.nextRow();
  if (verdict.problem) {
    const std::string& message = checked.nextProblem();
    if (verdict.problemNamesAddress) {
      rowProblem(row, message);
    } else {
      problem(row.whereWord, row.whereNumber, message);
    }
    return;
  }
  const Address& address = verdict.address;
  const bool isObject = address.object.has_value();
  SeenSlots& seen = m_seen[static_cast<std::size_t>(address.part)];
  if (isObject && seen.objects.empty()) {
    seen.objects.resize(verdict.objectCount);
  }
  std::uint16_t* objectMask =
      isObject ? &seen.objects[static_cast<std::size_t>(*address.object)] : nullptr;
  const auto given = [&] { return isObject ? std::uint32_t{*objectMask} : seen.part; };
  const auto give = [&](std::uint32_t slots) {
    if (isObject) {
      *objectMask = static_cast<std::uint16_t>(*objectMask | slots);
    } else {
      seen.part |= slots;
    }
  };

  const auto cells = std::span(checked.cells).subspan(verdict.firstCell, verdict.cellCount);
  std::array<CheckedRows::Cell, format::kPartValueCount> pending{};
  std::size_t pendingCount = 0;
  if (verdict.plain && (given() & verdict.slots) == 0) {
    give(verdict.slots);
    for (const CheckedRows::Cell& cell : cells) {
      pending[pendingCount++] = cell;
    }
  } else {
    // Cell by cell, in order, as each slot given twice is told where it comes again.
    bool rowHasProblem = false;
    std::size_t next = 0;
    for (std::size_t i = 0; i < row.cells.size(); ++i) {
      const CheckedRows::Cell* cell =
          next < cells.size() && cells[next].index == i ? &cells[next++] : nullptr;
      const auto is = [&](CheckedRows::CellKind kind) {
        return cell != nullptr && cell->kind == kind;
      };
      if (is(CheckedRows::CellKind::OutOfRange)) {
        rowProblem(row, checked.nextProblem());
        rowHasProblem = true;
        continue;
      }
      const int slot = row.cells[i].slot;
      const auto bit = static_cast<std::uint32_t>(1) << slot;
      const bool repeated = (given() & bit) != 0;
      give(bit);
      if (is(CheckedRows::CellKind::Problem)) {
        const std::string& message = checked.nextProblem();
        if (!repeated) {
          rowProblem(row, message);
        }
        rowHasProblem = true;
      }
      if (repeated) {
        rowProblem(row, slotText(slot, isObject) + " задан ещё раз");
        rowHasProblem = true;
      } else if (is(CheckedRows::CellKind::Changed)) {
        pending[pendingCount++] = *cell;
      }
    }
    if (rowHasProblem) {
      return;
    }
  }
  if (pendingCount == 0) {
    return;
  }
  const auto written = std::span(pending).first(pendingCount);
  std::sort(
      written.begin(), written.end(),
      [](const CheckedRows::Cell& a, const CheckedRows::Cell& b) { return a.offset < b.offset; });
  const auto k = static_cast<std::size_t>(address.part);
  if (!m_partInBatch[k]) {
    m_partInBatch[k] = true;
    addRecord(recordDigest(m_opened.table.entry(address.part)));
  }
  if (isObject) {
    if (seen.objectsInBatch.empty()) {
      seen.objectsInBatch.resize(verdict.objectCount);
    }
    const auto j = static_cast<std::size_t>(*address.object);
    if (!seen.objectsInBatch[j]) {
      seen.objectsInBatch[j] = true;
      addRecord(verdict.digest);
    }
  }
  for (const CheckedRows::Cell& write : written) {
    if (!m_batch.writes.empty() && m_batch.writes.back().offset >= write.offset) {
      m_sorted = false;
    }
    m_batch.writes.push_back({write.offset, write.oldBits, write.newBits});
    if (m_listener != nullptr) {
      m_listener->change({address, checked.names[static_cast<std::size_t>(verdict.name)],
                          row.cells[write.index].slot, std::bit_cast<float>(write.oldBits),
                          std::bit_cast<float>(write.newBits)});
    }
  }
}

void EditResolver::addRecord(const RecordDigest& digest) {
  if (!m_batch.records.empty() && m_batch.records.back().recordOffset >= digest.recordOffset) {
    m_recordsSorted = false;
  }
  m_batch.records.push_back(digest);
}

SaveBatch& EditResolver::batch() {
  if (!m_recordsSorted) {
    std::sort(m_batch.records.begin(), m_batch.records.end(),
              [](const RecordDigest& a, const RecordDigest& b) {
                return a.recordOffset < b.recordOffset;
              });
    m_recordsSorted = true;
  }
  if (!m_sorted) {
    std::sort(m_batch.writes.begin(), m_batch.writes.end(),
              [](const SlotWrite& a, const SlotWrite& b) { return a.offset < b.offset; });
    m_sorted = true;
  }
  return m_batch;
}

}  // namespace zelmora::cli
