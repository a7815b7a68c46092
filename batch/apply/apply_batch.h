// apply's engine: every edit of an EDITS input checked against the file, then all of them
// saved through saveBatch or none; a dry run only lists them. The front end opens the edits and
// the undo file and tells the user what came of it.
#pragma once

#include <cstdint>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "actions/open_file.h"
#include "batch/apply/column_filter.h"
#include "batch/apply/edit_resolver.h"
#include "batch/apply/rounding.h"
#include "batch/apply/text_encoding.h"
#include "model/file_system.h"

namespace zelmora {

// Where the undo list goes: the front end makes the file, the engine writes the list into it.
// The list stays only for a batch that was saved (or had nothing to change).
class UndoOutput {
 public:
  virtual ~UndoOutput() = default;
  [[nodiscard]] virtual std::ostream& stream() = 0;
  // The list is whole: write out what is buffered and make it durable on the disk, before the
  // save replaces the file.
  virtual void finish() = 0;
  // The batch was saved: the list takes the name the user gave it, called as the file is
  // replaced (saveBatch's ReplacedListener). Nothing to do for an output that wrote the list
  // under that name from the start.
  virtual void keep() {}
  // The batch was refused, its edits did not read or its save failed: nothing of the list may
  // stay. After keep() (the file replaced, the flush of its folder failed) the kept list stays.
  virtual void discard() = 0;
};

// What the engine tells its front end as it reads the edits, on the calling thread.
class ApplyListener : public ChangeListener {
 public:
  // change(): every slot the batch changes, in input order, as its row is checked; the batch
  // may still be refused after.
  // A list of a diff document that apply does not apply, with its size ("«added»: 3"), once
  // the edits are read, before the batch is refused or saved.
  virtual void notApplied(const std::string& line) = 0;
  // A temporary file that a killed save of the same file left behind, removed by this save.
  virtual void leftoverRemoved(const std::string& path) { static_cast<void>(path); }
};

struct ApplyOptions {
  // Check and list only: nothing is written, not even the undo list.
  bool dryRun = false;
  // Where the list of edits that writes every changed slot's old bits back goes; none when
  // null. Written as the rows are checked, finished before the save, kept after it.
  UndoOutput* undo = nullptr;
  // What becomes of cells that only round the file's value (batch/apply/rounding.h).
  RoundedCells rounded = RoundedCells::Refuse;
  // Only these columns' cells are edits; every column's when none.
  std::optional<ColumnChoice> columns;
  // The encoding of an EDITS input without a byte order mark; rows a command builds have none.
  TextEncoding encoding = TextEncoding::Utf8;
};

// A batch with problems in its rows, or with cells that only round: nothing was written and the
// undo list was discarded. The message says so with their counts, for the user.
class BatchRejected : public std::runtime_error {
 public:
  explicit BatchRejected(std::shared_ptr<ProblemLines> problems, RoundedList rounded = {});

  [[nodiscard]] std::int64_t problemCount() const { return m_problems->count(); }
  // The cells refused because they only round; none when the batch has problems alone.
  [[nodiscard]] const RoundedList& rounded() const { return m_rounded; }
  // Calls each with every problem line ("строка 3: 0/1: ..."), in input order.
  template <typename Each>
  void forEachProblem(Each&& each) const {
    m_problems->forEach(std::forward<Each>(each));
  }

 private:
  std::shared_ptr<ProblemLines> m_problems;
  RoundedList m_rounded;
};

// Gives a batch its edits, row by row, into sink: an EDITS input read, or rows a command builds
// from the file (move). Throws what the batch is to stop with before the save.
using EditSource = std::function<void(EditSink& sink)>;

class ApplyBatch {
 public:
  // Opens the file at path through files. Throws CacheError as openFile does.
  ApplyBatch(std::string path, FileSystem& files);

  // The file as the batch opened it, every row checked against it.
  [[nodiscard]] const OpenedFile& opened() const { return m_opened; }

  // Reads every edit of edits, checks it against the file and, unless a dry run, writes the
  // undo list and saves the changed slots through saveBatch. Returns how many slots change
  // (are written, or would be by a dry run); 0 writes nothing. Throws InputError for edits of
  // no known form or not well-formed, CacheError when they cannot be read, BatchRejected when
  // a row has a problem or a cell only rounds and options refuse it; then BatchRefused,
  // RecordChanged, CacheError or FileError as saveBatch throws. Any throw up to the end of the
  // save discards the undo list.
  std::int64_t run(std::istream& edits, const ApplyOptions& options, ApplyListener& listener);
  // The same for the rows edits gives, which throws what it throws before the save.
  std::int64_t run(const EditSource& edits, const ApplyOptions& options, ApplyListener& listener);

 private:
  // The edits into resolver, of the columns chosen when some are, told to listener. Throws as
  // run does before the save.
  void resolve(const EditSource& edits, const std::optional<ColumnChoice>& columns,
               EditResolver& resolver, ApplyListener& listener);

  std::string m_path;
  FileSystem& m_files;
  OpenedFile m_opened;
};

}  // namespace zelmora
