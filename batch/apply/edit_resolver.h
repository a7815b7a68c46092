// Checks each row of an EDITS input against the file and gathers the slots whose bits change
// into one SaveBatch; every problem is kept for the refusal. What a row's checks need of the
// rows before it (a slot given twice, the batch's order) is done as the rows arrive in order;
// the rest may be done ahead on the reader's threads, which read the parts through files.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/batch_save.h"
#include "actions/open_file.h"
#include "actions/selection.h"
#include "batch/address.h"
#include "batch/apply/edits.h"
#include "batch/apply/record_conflict.h"
#include "batch/apply/rounding.h"

namespace zelmora {

class PartRecords;

// A slot the batch changes, as a dry run lists it and an undo file restores it.
struct BatchChange {
  Address address;
  std::string_view nameBytes;
  int slot = 0;
  float oldValue = 0;
  float newValue = 0;
};

class ChangeListener {
 public:
  virtual ~ChangeListener() = default;
  virtual void change(const BatchChange& change) = 0;
};

// The problems of a batch as lines, in input order ("строка 3: 0/1: ..."), kept in an anonymous
// temporary file so that millions of bad rows do not stay in memory.
class ProblemLines {
 public:
  // Throws CacheError (io-error) when the temporary file cannot be made.
  ProblemLines();
  ~ProblemLines();
  ProblemLines(const ProblemLines&) = delete;
  ProblemLines& operator=(const ProblemLines&) = delete;

  // Throws CacheError (io-error) when the line cannot be written.
  void add(const std::string& line);
  [[nodiscard]] std::int64_t count() const { return m_count; }
  // Calls each with every line, in the order they were added.
  template <typename Each>
  void forEach(Each&& each);

 private:
  std::FILE* m_file;
  std::int64_t m_count = 0;
};

class EditResolver : public EditSink {
 public:
  // listener hears every change of a row that has no problem, in input order.
  EditResolver(const std::string& path, const OpenedFile& opened, FileSystem& files,
               ChangeListener* listener);
  ~EditResolver() override;
  EditResolver(const EditResolver&) = delete;
  EditResolver& operator=(const EditResolver&) = delete;

  [[nodiscard]] std::unique_ptr<Ahead> ahead() override;
  void row(const RowEdit& row, Ahead* ahead) override;
  void problem(const char* whereWord, std::int64_t whereNumber,
               const std::string& message) override;
  void notApplied(const std::string& list, std::int64_t count) override;

  [[nodiscard]] std::int64_t problemCount() const { return m_problems->count(); }
  // Every problem line, in input order; they outlive the resolver.
  [[nodiscard]] std::shared_ptr<ProblemLines> problems() const { return m_problems; }
  // What the edits hold that is not applied, a line each ("«added»: 3"): the lists of a diff
  // document told to notApplied(), then its changes of slots no save writes, when it has any.
  [[nodiscard]] std::vector<std::string> notAppliedLines() const;

  // What becomes of cells that only round the file's value; Refuse unless told, before the rows.
  void setRoundedCells(RoundedCells choice) { m_roundedChoice = choice; }
  // The cells the batch refuses because they only round.
  [[nodiscard]] const RoundedList& rounded() const { return m_rounded; }

  // The batch, its writes and its records sorted by offset.
  [[nodiscard]] SaveBatch& batch();

 private:
  struct CheckedCell;
  struct RowVerdict;
  class CheckedRows;
  struct RowRecord;
  struct SeenSlots;
  class GivenSlots;
  struct PendingWrites;

  // What can be checked of a row without the rows before it, into checked; on any thread.
  void check(const RowEdit& row, CheckedRows& checked) const;
  // The record the row's address names, into record; false, the row refused in checked, when
  // there is none.
  bool findRecord(const RowEdit& row, CheckedRows& checked, RowVerdict& verdict,
                  RowRecord& record) const;
  // The row's cells against the record's values, into checked; true when a slot changes. known,
  // when given, holds every cell's new bits by slot, read already.
  bool checkCells(const RowEdit& row, const RowRecord& record, const RowBits* known,
                  CheckedRows& checked, RowVerdict& verdict) const;
  // Where slot of record is written, into offset; false, with the problem's text, when it
  // cannot be written.
  bool writableOffset(const RowRecord& record, int slot, std::int32_t& offset,
                      std::string& problem) const;

  // The row next in input order, checked: its problems told, or its changes into the batch.
  void take(const RowEdit& row, CheckedRows& checked);
  // The row's changed cells into pending, every slot it names noted as given; false, with the
  // problems told, when a slot was given before or a cell has a problem.
  bool takeCells(const RowEdit& row, CheckedRows& checked, const RowVerdict& verdict,
                 PendingWrites& pending);
  // As takeCells, cell by cell in order, so that each slot given twice is told where it comes
  // again.
  bool takeCellByCell(const RowEdit& row, CheckedRows& checked, const RowVerdict& verdict,
                      GivenSlots& given, PendingWrites& pending);
  // The writes of a row into the batch in offset order, with their records; told to the
  // listener.
  void addWrites(const RowEdit& row, const CheckedRows& checked, const RowVerdict& verdict,
                 PendingWrites& pending);
  void addRecordsOf(const RowVerdict& verdict);
  void addRecord(const RecordDigest& digest);
  void rowProblem(const RowEdit& row, const std::string& message);

  const std::string& m_path;
  const OpenedFile& m_opened;
  std::int64_t m_fileLength;
  FileSystem& m_files;
  ChangeListener* m_listener;
  std::unique_ptr<PartRecords> m_parts;
  // The checks of a row that comes without them.
  std::unique_ptr<CheckedRows> m_here;
  std::vector<SeenSlots> m_seen;
  std::vector<bool> m_partInBatch;
  SaveBatch m_batch;
  bool m_sorted = true;
  bool m_recordsSorted = true;
  std::shared_ptr<ProblemLines> m_problems;
  std::vector<std::string> m_notApplied;
  RoundedCells m_roundedChoice = RoundedCells::Refuse;
  RoundedList m_rounded;
  // The changes of a diff document to an object's separator, counted on the checking threads.
  mutable std::atomic<std::int64_t> m_unsavedDiffSlots = 0;
};

template <typename Each>
void ProblemLines::forEach(Each&& each) {
  std::rewind(m_file);
  std::string line;
  for (int c; (c = std::fgetc(m_file)) != EOF;) {
    if (c == '\n') {
      each(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
}

}  // namespace zelmora
