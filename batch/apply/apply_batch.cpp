/*
 * Applies a batch of edits to one file, all or nothing. Both run() overloads end in the one taking
 * an EditSource, where resolve() pushes the rows, through a ColumnFilter when columns are chosen,
 * into an EditResolver that reports changes and gathers the SaveBatch. Problems or refused
 * rounding throw before anything is saved. A dry run then stops at checkBatch, while a real run
 * finishes the undo list before saveBatch replaces the file.
 */
#include "batch/apply/apply_batch.h"

#include <cerrno>
#include <optional>
#include <utility>

#include "actions/batch_save.h"
#include "batch/apply/edits.h"
#include "batch/undo_list.h"
#include "model/file_error.h"

namespace zelmora {
namespace {

// Tells each change to the front end and to the undo list, when there is one.
class ChangeFanOut : public ChangeListener {
 public:
  ChangeFanOut(ApplyListener& listener, std::optional<UndoList>& undo)
      : m_listener(listener), m_undo(undo) {}

  void change(const BatchChange& change) override {
    m_listener.change(change);
    if (m_undo) {
      m_undo->change(change);
    }
  }

 private:
  ApplyListener& m_listener;
  // Refers to the optional inside run(), which must outlive this object; it is empty for a dry
  // run.
  std::optional<UndoList>& m_undo;
};

}  // namespace

namespace {

// "ошибок: 2", "лишь округляющих ячеек: 7", or both.
std::string refusedCounts(std::int64_t problems, std::int64_t rounded) {
  // Zero problems are still spelled out when nothing was rounded, so the text is never empty: (0,
  // 0) gives "ошибок: 0", (0, 7) only the rounding part.
  std::string counts = problems > 0 || rounded == 0 ? "ошибок: " + std::to_string(problems) : "";
  if (rounded > 0) {
    counts += (counts.empty() ? "" : ", ") + std::string("лишь округляющих ячеек: ") +
              std::to_string(rounded);
  }
  return counts;
}

}  // namespace

// The base is initialized first, so both counts are read before the arguments are moved from;
// problems must not be null.
BatchRejected::BatchRejected(std::shared_ptr<ProblemLines> problems, RoundedList rounded)
    : std::runtime_error("пакет правок отклонён (" +
                         refusedCounts(problems->count(), rounded.count()) +
                         "), ничего не записано"),
      m_problems(std::move(problems)),
      m_rounded(std::move(rounded)) {}

// Opens through m_path because path is already moved from, which relies on m_path being declared
// before m_opened.
ApplyBatch::ApplyBatch(std::string path, FileSystem& files)
    : m_path(std::move(path)), m_files(files), m_opened(openFile(m_path, files)) {}

std::int64_t ApplyBatch::run(std::istream& edits, const ApplyOptions& options,
                             ApplyListener& listener) {
  const EditSource read = [&edits, &options](EditSink& sink) {
    readEdits(edits, sink, options.encoding);
    if (edits.bad()) {
      // The stream has no name here; the message needs none.
      throw FileError::ioError("", "прочитать правки", 0, systemReason(errno));
    }
  };
  return run(read, options, listener);
}

std::int64_t ApplyBatch::run(const EditSource& edits, const ApplyOptions& options,
                             ApplyListener& listener) {
  // A dry run counts as having no undo output, so the null checks below cover both cases.
  UndoOutput* const undoOutput = options.dryRun ? nullptr : options.undo;
  std::optional<UndoList> undo;
  if (undoOutput != nullptr) {
    undo.emplace(undoOutput->stream());
  }
  ChangeFanOut changes(listener, undo);
  EditResolver resolver(m_path, m_opened, m_files, &changes);
  resolver.setRoundedCells(options.rounded);
  try {
    resolve(edits, options.columns, resolver, listener);
  } catch (...) {
    if (undoOutput != nullptr) {
      undoOutput->discard();
    }
    throw;
  }
  const SaveBatch& batch = resolver.batch();
  const auto changed = static_cast<std::int64_t>(batch.writes.size());
  if (options.dryRun) {
    checkBatch(batch, m_opened.length);
    return changed;
  }
  if (undo) {
    // The list's own ending has to reach the stream before the output flushes it to disk.
    undo->finish();
    undoOutput->finish();
  }
  const auto keepUndo = [undoOutput] {
    if (undoOutput != nullptr) {
      undoOutput->keep();
    }
  };
  try {
    // With no slot to write saveBatch is not called, so its callback cannot keep the list.
    if (batch.writes.empty()) {
      keepUndo();
    } else {
      // Kept as the file is replaced, before a signal could end the process between the two.
      saveBatch(
          m_path, batch, m_files,
          [&listener](const std::string& removed) { listener.leftoverRemoved(removed); }, keepUndo);
    }
  } catch (...) {
    if (undoOutput != nullptr) {
      undoOutput->discard();
    }
    throw;
  }
  return changed;
}

void ApplyBatch::resolve(const EditSource& edits, const std::optional<ColumnChoice>& columns,
                         EditResolver& resolver, ApplyListener& listener) {
  if (columns) {
    ColumnFilter filter(resolver, *columns);
    edits(filter);
  } else {
    edits(resolver);
  }
  // Told before the throw below, so a refused batch still reports these lists.
  for (const std::string& line : resolver.notAppliedLines()) {
    listener.notApplied(line);
  }
  if (resolver.problemCount() > 0 || resolver.rounded().count() > 0) {
    throw BatchRejected(resolver.problems(), resolver.rounded());
  }
}

}  // namespace zelmora
