#include "batch/apply/edit_resolver.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <future>
#include <system_error>

#include "actions/slot_save.h"
#include "batch/address.h"
#include "batch/apply/cell_texts.h"
#include "batch/apply/key_sort.h"
#include "batch/apply/part_records.h"
#include "batch/apply/record_conflict.h"
#include "batch/bits_text.h"
#include "batch/edit_format.h"
#include "batch/export/exported_name.h"
#include "batch/export/table_format.h"
#include "batch/input_error.h"
#include "batch/quoted_text.h"
#include "batch/slot_write.h"
#include "model/cache_error.h"
#include "model/display_name.h"
#include "model/format.h"
#include "model/value_blocks.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora {

// A cell of a row that does not simply hold the file's value: a slot that does not exist, one
// with a problem (both with the next text of the problems), one that changes, or one that only
// rounds the file's value and is refused for it.
struct EditResolver::CheckedCell {
  enum class Kind : std::uint8_t { OutOfRange, Problem, Changed, Rounded };
  Kind kind = Kind::Changed;
  std::uint32_t index = 0;  // among the row's cells
  std::int32_t offset = 0;  // where a changed slot lies
  std::uint32_t oldBits = 0;
  std::uint32_t newBits = 0;
};

// What the checks found of one row.
struct EditResolver::RowVerdict {
  Address address;
  std::uint32_t slots = 0;  // the existing slots the row's cells name
  std::uint32_t objectCount = 0;
  std::uint32_t firstCell = 0;  // the row's cells in CheckedRows::cells
  std::uint32_t cellCount = 0;
  bool problem = false;   // the row has a problem of its own, the next text of the problems
  bool unedited = false;  // as export wrote it: skipped
  bool problemNamesAddress = true;
  // No cell has a problem and none names a slot twice: only the slots given before decide.
  bool plain = true;
  RecordDigest digest;     // the object's, for a row with changes
  std::int32_t name = -1;  // in CheckedRows::names, for a row with changes when a listener hears
};

// The checks of rows that need nothing of the rows before them, in input order, kept small:
// the thread that takes them reads every row's.
class EditResolver::CheckedRows : public EditSink::Ahead {
 public:
  static constexpr std::size_t kMostCells = 1 << 14;
  static constexpr std::size_t kMostProblemBytes = 1 << 16;

  explicit CheckedRows(const EditResolver& resolver)
      : objectRecords(resolver.m_path, resolver.m_files), m_resolver(resolver) {}
  // Once the checks hold many cells or problem texts, the rows after are checked as they are
  // taken, so that the blocks under way stay small whatever the rows are.
  bool check(const RowEdit& row) override {
    if (cells.size() >= kMostCells || problemBytes >= kMostProblemBytes) {
      return false;
    }
    m_resolver.check(row, *this);
    return true;
  }

  // The verdict of the row checked next; its cells follow in cells until endRow.
  RowVerdict& startRow() {
    RowVerdict& verdict = rows.emplace_back();
    verdict.firstCell = static_cast<std::uint32_t>(cells.size());
    return verdict;
  }
  // The row has a problem of its own; nothing more of it is checked.
  void refuseRow(RowVerdict& verdict, std::string message) {
    verdict.problem = true;
    addProblem(std::move(message));
  }
  // Cell index of the row names no slot (OutOfRange) or has a Problem.
  void failCell(RowVerdict& verdict, CheckedCell::Kind kind, std::size_t index,
                std::string message) {
    cells.push_back({.kind = kind, .index = static_cast<std::uint32_t>(index)});
    addProblem(std::move(message));
    verdict.plain = false;
  }
  void changeCell(std::size_t index, std::int32_t offset, std::uint32_t oldBits,
                  std::uint32_t newBits) {
    cells.push_back({.kind = CheckedCell::Kind::Changed,
                     .index = static_cast<std::uint32_t>(index),
                     .offset = offset,
                     .oldBits = oldBits,
                     .newBits = newBits});
  }
  // Cell index only rounds the file's oldBits, spelled as spelling.
  void roundCell(RowVerdict& verdict, std::size_t index, std::uint32_t oldBits,
                 std::string_view spelling) {
    cells.push_back({.kind = CheckedCell::Kind::Rounded,
                     .index = static_cast<std::uint32_t>(index),
                     .oldBits = oldBits});
    if (roundedTexts.size() < RoundedList::kShown) {
      roundedTexts.push_back(quotedText(spelling));
    }
    verdict.plain = false;
  }
  void endRow(RowVerdict& verdict) const {
    verdict.cellCount = static_cast<std::uint32_t>(cells.size() - verdict.firstCell);
  }

  const RowVerdict& nextRow() { return rows[m_nextRow++]; }
  // The problem texts, which each row with a problem and each OutOfRange or Problem cell takes
  // in turn.
  const std::string& nextProblem() { return problems[m_nextProblem++]; }
  // The quoted spellings of the first Rounded cells, which they take in turn; null past them.
  const std::string* nextRoundedText() {
    const std::size_t next = m_nextRounded++;
    return next < roundedTexts.size() ? &roundedTexts[next] : nullptr;
  }
  [[nodiscard]] std::span<const CheckedCell> cellsOf(const RowVerdict& verdict) const {
    return std::span(cells).subspan(verdict.firstCell, verdict.cellCount);
  }
  // Forgets every row, and keeps the opening of the file.
  void clear() {
    rows.clear();
    cells.clear();
    problems.clear();
    problemBytes = 0;
    names.clear();
    roundedTexts.clear();
    m_nextRow = 0;
    m_nextProblem = 0;
    m_nextRounded = 0;
  }

  std::vector<RowVerdict> rows;
  std::vector<CheckedCell> cells;
  std::vector<std::string> problems;
  std::size_t problemBytes = 0;
  std::vector<std::string> names;
  std::vector<std::string> roundedTexts;
  ObjectRecords objectRecords;
  // The object of the row checked last.
  ObjectEntry object;
  ObjectValues objectValues{};

 private:
  void addProblem(std::string message) {
    problemBytes += message.size();
    problems.push_back(std::move(message));
  }

  const EditResolver& m_resolver;
  std::size_t m_nextRow = 0;
  std::size_t m_nextProblem = 0;
  std::size_t m_nextRounded = 0;
};

// The record a row names, as its checks see it.
struct EditResolver::RowRecord {
  const RecordEntry* entry = nullptr;
  std::span<const float> values;
  bool isObject = false;

  [[nodiscard]] ValueBlockKind kind() const {
    return isObject ? ValueBlockKind::Object : ValueBlockKind::Part;
  }
};

// The slots given so far for part k, so that a second one is refused.
struct EditResolver::SeenSlots {
  std::uint32_t part = 0;
  std::vector<std::uint16_t> objects;
  // The objects whose records the batch holds.
  std::vector<bool> objectsInBatch;
};

// The slots given so far for the record a row names: its part's or its object's.
class EditResolver::GivenSlots {
 public:
  GivenSlots(SeenSlots& seen, const RowVerdict& verdict) {
    if (!verdict.address.object) {
      m_part = &seen.part;
      return;
    }
    if (seen.objects.empty()) {
      seen.objects.resize(verdict.objectCount);
    }
    m_object = &seen.objects[static_cast<std::size_t>(*verdict.address.object)];
  }
  [[nodiscard]] std::uint32_t slots() const {
    return m_object != nullptr ? std::uint32_t{*m_object} : *m_part;
  }
  void add(std::uint32_t slots) {
    if (m_object != nullptr) {
      *m_object = static_cast<std::uint16_t>(*m_object | slots);
    } else {
      *m_part |= slots;
    }
  }

 private:
  std::uint32_t* m_part = nullptr;
  std::uint16_t* m_object = nullptr;
};

// The changed cells of the row being taken, before they go into the batch.
struct EditResolver::PendingWrites {
  std::array<CheckedCell, format::kPartValueCount> cells{};
  std::size_t count = 0;
};

namespace {

// The new bits of a cell into bits: those of the one spelling that differs from the file, or
// the file's when none does. False, with the problem, when a spelling does not read or two that
// differ disagree. The bits come back through an out parameter, not an optional, so that the
// loop over a row's cells keeps them in a register.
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
    const std::optional<float> value = readText(*cell.text, cell.textStyle);
    if (!value) {
      problem = quotedText(*cell.text) + " не является значением";
      return false;
    }
    if (!consider(std::bit_cast<std::uint32_t>(*value))) {
      return false;
    }
  }
  if (cell.bits) {
    const std::optional<std::uint32_t> given = readBitsText(*cell.bits);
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
  if (cell.add) {
    const float old = std::bit_cast<float>(current);
    const float sum = old + *cell.add;
    if (std::isfinite(old) && !std::isfinite(sum)) {
      problem = formatValue(old) + " + " + formatValue(*cell.add) + " выходит за пределы float";
      return false;
    }
    if (!consider(std::bit_cast<std::uint32_t>(sum))) {
      return false;
    }
  }
  bits = changed.value_or(current);
  return true;
}

// Why the name the row gives is not the record's, when it gives one.
std::optional<std::string> nameProblem(const RowEdit& row, const RecordEntry& record) {
  if (!row.name) {
    return std::nullopt;
  }
  const bool exported = row.nameSpelling == NameSpelling::Exported;
  if (exported ? isExportedName(record.name, *row.name) : *row.name == displayName(record.name)) {
    return std::nullopt;
  }
  const std::string name = exported ? exportedName(record.name) : displayName(record.name);
  return "имя " + quotedText(*row.name) + " не совпадает с именем в файле " + quotedText(name);
}

}  // namespace

ProblemLines::ProblemLines() : m_file(std::tmpfile()) {
  if (m_file == nullptr) {
    throw CacheError::ioError("создать временный файл", 0, std::strerror(errno));
  }
}

ProblemLines::~ProblemLines() {
  std::fclose(m_file);
}

void ProblemLines::add(const std::string& line) {
  ++m_count;
  if (std::fwrite(line.data(), 1, line.size(), m_file) != line.size() ||
      std::fputc('\n', m_file) == EOF) {
    throw CacheError::ioError("записать временный файл", 0, std::strerror(errno));
  }
}

EditResolver::EditResolver(const std::string& path, const OpenedFile& opened, FileSystem& files,
                           ChangeListener* listener)
    : m_path(path),
      m_opened(opened),
      m_fileLength(opened.length),
      m_files(files),
      m_listener(listener),
      m_parts(std::make_unique<PartRecords>(path, opened.table, files)),
      m_here(std::make_unique<CheckedRows>(*this)),
      m_seen(static_cast<std::size_t>(opened.table.partCount())),
      m_partInBatch(static_cast<std::size_t>(opened.table.partCount())),
      m_problems(std::make_shared<ProblemLines>()) {}

EditResolver::~EditResolver() = default;

std::unique_ptr<EditSink::Ahead> EditResolver::ahead() {
  return std::make_unique<CheckedRows>(*this);
}

void EditResolver::check(const RowEdit& row, CheckedRows& checked) const {
  RowVerdict& verdict = checked.startRow();
  const DigestCheck digest = checkRowDigest(row);
  if (digest.problem) {
    checked.refuseRow(verdict, *digest.problem);
    return;
  }
  verdict.unedited = digest.unedited;
  RowRecord record;
  if (verdict.unedited || !findRecord(row, checked, verdict, record)) {
    return;
  }
  std::optional<std::string> problem =
      digest.digest
          ? digestConflict(row, *digest.digest, verdict.address, *record.entry, record.values)
          : std::nullopt;
  if (!problem) {
    problem = nameProblem(row, *record.entry);
  }
  if (problem) {
    checked.refuseRow(verdict, *problem);
    return;
  }
  if (!checkCells(row, record, digest.bits ? &*digest.bits : nullptr, checked, verdict)) {
    return;
  }
  // A row with changes keeps what take needs of its record.
  if (record.isObject) {
    verdict.digest = recordDigest(*record.entry);
  }
  if (m_listener != nullptr) {
    verdict.name = static_cast<std::int32_t>(checked.names.size());
    checked.names.push_back(record.entry->name);
  }
}

bool EditResolver::findRecord(const RowEdit& row, CheckedRows& checked, RowVerdict& verdict,
                              RowRecord& record) const {
  try {
    verdict.address = parseAddress(row.address, "адрес");
  } catch (const InputError& error) {
    verdict.problemNamesAddress = false;
    checked.refuseRow(verdict, error.what());
    return false;
  }
  const Address& address = verdict.address;
  const std::int32_t partCount = m_opened.table.partCount();
  if (address.part >= partCount) {
    checked.refuseRow(verdict, "части " + std::to_string(address.part) + " нет: частей в файле " +
                                   std::to_string(partCount));
    return false;
  }
  const IndexedPart& loaded = m_parts->part(address.part);
  if (!loaded.partError.empty()) {
    checked.refuseRow(verdict, "часть не читается: " + loaded.partError);
    return false;
  }
  if (!address.object) {
    record = {.entry = &m_opened.table.entry(address.part), .values = loaded.values};
    return true;
  }
  if (!loaded.listingError.empty()) {
    checked.refuseRow(verdict, "объекты части не читаются: " + loaded.listingError);
    return false;
  }
  const auto j = static_cast<std::size_t>(*address.object);
  if (j >= loaded.objectCount) {
    checked.refuseRow(verdict, "объекта " + std::to_string(j) + " нет: в части " +
                                   std::to_string(address.part) +
                                   " всего объектов: " + std::to_string(loaded.objectCount));
    return false;
  }
  try {
    checked.objectRecords.read(loaded, j, checked.object, checked.objectValues);
  } catch (const CacheError& error) {
    checked.refuseRow(verdict, std::string("объекты части не читаются: ") + error.what());
    return false;
  }
  verdict.objectCount = static_cast<std::uint32_t>(loaded.objectCount);
  record = {.entry = &checked.object, .values = checked.objectValues, .isObject = true};
  return true;
}

bool EditResolver::checkCells(const RowEdit& row, const RowRecord& record, const RowBits* known,
                              CheckedRows& checked, RowVerdict& verdict) const {
  bool changes = false;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    const CellEdit& cell = row.cells[i];
    if (cell.slot < 0 || cell.slot >= static_cast<int>(record.values.size())) {
      checked.failCell(verdict, CheckedCell::Kind::OutOfRange, i,
                       missingSlotMessage(record.kind(), cell.slot));
      continue;
    }
    const auto bit = static_cast<std::uint32_t>(1) << cell.slot;
    if ((verdict.slots & bit) != 0) {
      verdict.plain = false;
    }
    verdict.slots |= bit;
    const std::uint32_t current =
        std::bit_cast<std::uint32_t>(record.values[static_cast<std::size_t>(cell.slot)]);
    if (cell.oldBits && !isSavedSlot(record.kind(), cell.slot)) {
      ++m_unsavedDiffSlots;
      continue;
    }
    if (const std::optional<std::string> conflict = oldBitsConflict(cell, record.kind(), current)) {
      checked.failCell(verdict, CheckedCell::Kind::Problem, i, *conflict);
      continue;
    }
    std::uint32_t bits = 0;
    std::string why;
    if (known != nullptr) {
      bits = (*known)[static_cast<std::size_t>(cell.slot)];
    } else if (!newBits(cell, current, bits, why)) {
      checked.failCell(verdict, CheckedCell::Kind::Problem, i,
                       slotText(record.kind(), cell.slot) + ": " + why);
      continue;
    }
    if (bits == current) {
      continue;
    }
    if (m_roundedChoice != RoundedCells::Write) {
      if (const std::optional<std::string_view> spelling = roundingSpelling(cell, current, bits)) {
        if (m_roundedChoice == RoundedCells::Refuse) {
          checked.roundCell(verdict, i, current, *spelling);
        }
        continue;
      }
    }
    std::int32_t offset = 0;
    if (!writableOffset(record, cell.slot, offset, why)) {
      checked.failCell(verdict, CheckedCell::Kind::Problem, i, why);
      continue;
    }
    checked.changeCell(i, offset, current, bits);
    changes = true;
  }
  checked.endRow(verdict);
  return changes;
}

bool EditResolver::writableOffset(const RowRecord& record, int slot, std::int32_t& offset,
                                  std::string& problem) const {
  return writableSlotOffset(record.kind(), record.entry->valueOffset, slot, m_fileLength, offset,
                            problem);
}

void EditResolver::problem(const char* whereWord, std::int64_t whereNumber,
                           const std::string& message) {
  m_problems->add(std::string(whereWord) + " " + std::to_string(whereNumber) + ": " + message);
}

void EditResolver::rowProblem(const RowEdit& row, const std::string& message) {
  problem(row.whereWord, row.whereNumber, row.address + ": " + message);
}

void EditResolver::notApplied(const std::string& list, std::int64_t count) {
  m_notApplied.push_back("«" + list + "»: " + std::to_string(count));
}

std::vector<std::string> EditResolver::notAppliedLines() const {
  std::vector<std::string> lines = m_notApplied;
  if (m_unsavedDiffSlots > 0) {
    lines.push_back(
        "«" + std::string(edit_format::kChanged) + "» для слота " +
        std::to_string(format::kSeparatorSlot) +
        " объекта (разделитель не записывается): " + std::to_string(m_unsavedDiffSlots));
  }
  return lines;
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
  const RowVerdict& verdict = checked.nextRow();
  if (verdict.unedited) {
    return;
  }
  if (verdict.problem) {
    const std::string& message = checked.nextProblem();
    if (verdict.problemNamesAddress) {
      rowProblem(row, message);
    } else {
      problem(row.whereWord, row.whereNumber, message);
    }
    return;
  }
  PendingWrites pending;
  if (takeCells(row, checked, verdict, pending) && pending.count > 0) {
    addWrites(row, checked, verdict, pending);
  }
}

bool EditResolver::takeCells(const RowEdit& row, CheckedRows& checked, const RowVerdict& verdict,
                             PendingWrites& pending) {
  GivenSlots given(m_seen[static_cast<std::size_t>(verdict.address.part)], verdict);
  if (!verdict.plain || (given.slots() & verdict.slots) != 0) {
    return takeCellByCell(row, checked, verdict, given, pending);
  }
  given.add(verdict.slots);
  for (const CheckedCell& cell : checked.cellsOf(verdict)) {
    pending.cells[pending.count++] = cell;
  }
  return true;
}

bool EditResolver::takeCellByCell(const RowEdit& row, CheckedRows& checked,
                                  const RowVerdict& verdict, GivenSlots& given,
                                  PendingWrites& pending) {
  const std::span<const CheckedCell> cells = checked.cellsOf(verdict);
  bool rowHasProblem = false;
  std::size_t next = 0;
  for (std::size_t i = 0; i < row.cells.size(); ++i) {
    const CheckedCell* cell =
        next < cells.size() && cells[next].index == i ? &cells[next++] : nullptr;
    const auto is = [&](CheckedCell::Kind kind) { return cell != nullptr && cell->kind == kind; };
    if (is(CheckedCell::Kind::OutOfRange)) {
      rowProblem(row, checked.nextProblem());
      rowHasProblem = true;
      continue;
    }
    const int slot = row.cells[i].slot;
    const auto bit = static_cast<std::uint32_t>(1) << slot;
    const bool repeated = (given.slots() & bit) != 0;
    given.add(bit);
    if (is(CheckedCell::Kind::Problem)) {
      const std::string& message = checked.nextProblem();
      if (!repeated) {
        rowProblem(row, message);
      }
      rowHasProblem = true;
    }
    if (repeated) {
      rowProblem(row, slotText(blockKind(verdict.address), slot) + " задан ещё раз");
      rowHasProblem = true;
    } else if (is(CheckedCell::Kind::Changed)) {
      pending.cells[pending.count++] = *cell;
    }
    if (is(CheckedCell::Kind::Rounded)) {
      const std::string* spelling = checked.nextRoundedText();
      if (!repeated) {
        m_rounded.add(row, blockKind(verdict.address), slot, std::bit_cast<float>(cell->oldBits),
                      spelling);
      }
    }
  }
  return !rowHasProblem;
}

void EditResolver::addWrites(const RowEdit& row, const CheckedRows& checked,
                             const RowVerdict& verdict, PendingWrites& pending) {
  const auto written = std::span(pending.cells).first(pending.count);
  std::sort(written.begin(), written.end(),
            [](const CheckedCell& a, const CheckedCell& b) { return a.offset < b.offset; });
  addRecordsOf(verdict);
  for (const CheckedCell& write : written) {
    if (!m_batch.writes.empty() && m_batch.writes.back().offset >= write.offset) {
      m_sorted = false;
    }
    m_batch.writes.push_back({write.offset, write.oldBits, write.newBits});
    if (m_listener != nullptr) {
      m_listener->change({verdict.address, checked.names[static_cast<std::size_t>(verdict.name)],
                          row.cells[write.index].slot, std::bit_cast<float>(write.oldBits),
                          std::bit_cast<float>(write.newBits)});
    }
  }
}

// The part of the row's record, and the object, into the batch's records once each.
void EditResolver::addRecordsOf(const RowVerdict& verdict) {
  const Address& address = verdict.address;
  const auto k = static_cast<std::size_t>(address.part);
  if (!m_partInBatch[k]) {
    m_partInBatch[k] = true;
    addRecord(recordDigest(m_opened.table.entry(address.part)));
  }
  if (!address.object) {
    return;
  }
  SeenSlots& seen = m_seen[k];
  if (seen.objectsInBatch.empty()) {
    seen.objectsInBatch.resize(verdict.objectCount);
  }
  const auto j = static_cast<std::size_t>(*address.object);
  if (!seen.objectsInBatch[j]) {
    seen.objectsInBatch[j] = true;
    addRecord(verdict.digest);
  }
}

void EditResolver::addRecord(const RecordDigest& digest) {
  if (!m_batch.records.empty() && m_batch.records.back().recordOffset >= digest.recordOffset) {
    m_recordsSorted = false;
  }
  m_batch.records.push_back(digest);
}

SaveBatch& EditResolver::batch() {
  // Each of the two sorts on a few threads: rows out of file order leave millions of both.
  constexpr int kSplits = 2;
  const auto sortRecords = [this] {
    sortByKey(
        m_batch.records.begin(), m_batch.records.end(),
        [](const RecordDigest& digest) { return digest.recordOffset; }, 0, m_fileLength, kSplits);
  };
  // Rows out of file order leave both unsorted: the records sort beside the writes.
  std::future<void> records;
  if (!m_recordsSorted) {
    try {
      records = std::async(std::launch::async, sortRecords);
    } catch (const std::system_error&) {
      sortRecords();
    }
    m_recordsSorted = true;
  }
  if (!m_sorted) {
    sortByKey(
        m_batch.writes.begin(), m_batch.writes.end(),
        [](const SlotWrite& write) { return write.offset; }, 0, m_fileLength, kSplits);
    m_sorted = true;
  }
  if (records.valid()) {
    records.get();
  }
  return m_batch;
}

}  // namespace zelmora
