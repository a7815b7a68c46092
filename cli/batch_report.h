// What apply and move show of a batch: the dry run's list, the undo file --undo names, the notes
// told as the batch is read, the refusal and the count written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "batch/apply/apply_batch.h"
#include "batch/json_writer.h"
#include "batch/spool.h"
#include "cli/command.h"
#include "cli/file_output.h"

namespace zelmora::cli {

// The dry run's list, spooled until the batch is known to be accepted.
class DryRunList : public ChangeListener {
 public:
  explicit DryRunList(bool json);

  void change(const BatchChange& change) override;
  // The list and its count, as text or as the {"dryRun", "changes"} document.
  void print(std::ostream& out);

 private:
  bool m_json;
  Spool m_spool;
  std::ostream m_stream;
  JsonWriter m_writer;
  std::int64_t m_count = 0;
};

// The undo file --undo names.
class UndoFile : public UndoOutput {
 public:
  explicit UndoFile(const std::string& path) : m_path(path), m_output(path) {}

  std::ostream& stream() override { return m_output.stream(); }
  void finish() override { m_output.finish(); }
  void discard() override;

 private:
  std::string m_path;
  FileOutput m_output;
};

// One of ApplyBatch's runs, on the edits the command has.
using BatchRun = std::function<std::int64_t(const ApplyOptions& options, ApplyListener& listener)>;

// The options --dry-run and --undo that every command saving a batch takes.
void declareBatchOptions(CLI::App& command, bool& dryRun, std::string& undoPath);

// The batch run as the options --dry-run and --undo ask, and shown: the dry run's list, or how
// many values were written. A refused batch throws UsageError after its problems and its cells
// that only round are told (on err, or as the {"error"} document with --json); the rest throws
// as ApplyBatch::run does.
void runBatch(const BatchRun& run, bool dryRun, const std::string& undoPath,
              const CommandContext& context);

}  // namespace zelmora::cli
