// What apply and move show of a batch: the dry run's list, the undo file --undo names, the notes
// told as the batch is read, the refusal and the count written.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <span>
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

// The undo file --undo names, written under a temporary name and put in place once the batch
// is saved.
class UndoFile : public UndoOutput {
 public:
  // Throws as FileOutput does.
  UndoFile(const std::string& path, std::span<const CommandInput> inputs,
           const CommandContext& context);

  std::ostream& stream() override { return m_output->stream(); }
  void finish() override { m_output->sync(); }
  // Throws FileError (io-error) saying that the file was saved all the same.
  void keep() override;
  void discard() override { m_output.reset(); }

 private:
  std::optional<FileOutput> m_output;
};

// One of ApplyBatch's runs, on the edits the command has.
using BatchRun = std::function<std::int64_t(const ApplyOptions& options, ApplyListener& listener)>;

// The options --dry-run and --undo that every command saving a batch takes.
void declareBatchOptions(CLI::App& command, bool& dryRun, std::string& undoPath);

// The batch run as the options --dry-run and --undo ask, and shown: the dry run's list, or how
// many values were written. inputs are what the command reads, the file the batch saves first;
// the undo file is none of them, and "-" is refused (ArgumentError), as the report takes stdout
// and the list must be on the disk before the file is replaced. A refused batch throws
// UsageError after its problems and its cells that only round are told (on err, or as the
// {"error"} document with --json); the rest throws as ApplyBatch::run does, and a failed report
// as reportSaved.
void runBatch(const BatchRun& run, bool dryRun, const std::string& undoPath,
              std::span<const CommandInput> inputs, const CommandContext& context);

}  // namespace zelmora::cli
