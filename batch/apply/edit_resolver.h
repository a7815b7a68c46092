// Checks each row of an EDITS input against the file and gathers the slots whose bits change
// into one SaveBatch; every problem is kept for the refusal. What a row's checks need of the
// rows before it (a slot given twice, the batch's order) is done as the rows arrive in order;
// the rest may be done ahead on the reader's threads, which read the parts through files.
#pragma once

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

namespace zelmora {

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

class EditResolver : public EditSink {
 public:
  // listener hears every change of a row that has no problem, in input order.
  EditResolver(const std::string& path, const OpenedFile& opened, std::int64_t fileLength,
               FileSystem& files, ChangeListener* listener);
  ~EditResolver() override;
  EditResolver(const EditResolver&) = delete;
  EditResolver& operator=(const EditResolver&) = delete;

  [[nodiscard]] std::unique_ptr<Ahead> ahead() override;
  void row(const RowEdit& row, Ahead* ahead) override;
  void problem(const char* whereWord, std::int64_t whereNumber,
               const std::string& message) override;
  void notApplied(const std::string& list, std::int64_t count) override;

  [[nodiscard]] std::int64_t problemCount() const { return m_problemCount; }
  // Calls each with every problem line, in input order.
  template <typename Each>
  void forEachProblem(Each&& each);
  [[nodiscard]] const std::vector<std::string>& notAppliedLines() const { return m_notApplied; }

  // The batch, its writes and its records sorted by offset.
  [[nodiscard]] SaveBatch& batch();

 private:
  struct LoadedPart;
  class RecentParts;
  class CheckedRows;
  struct SeenSlots;

  // What can be checked of a row without the rows before it, into checked; on any thread.
  void check(const RowEdit& row, CheckedRows& checked) const;
  [[nodiscard]] std::shared_ptr<const LoadedPart> readPart(std::int32_t k) const;
  void take(const RowEdit& row, CheckedRows& checked);
  void addRecord(const RecordDigest& digest);
  void rowProblem(const RowEdit& row, const std::string& message);

  const std::string& m_path;
  const OpenedFile& m_opened;
  std::int64_t m_fileLength;
  FileSystem& m_files;
  ChangeListener* m_listener;
  std::unique_ptr<RecentParts> m_recent;
  // The checks of a row that comes without them.
  std::unique_ptr<CheckedRows> m_here;
  std::vector<SeenSlots> m_seen;
  std::vector<bool> m_partInBatch;
  SaveBatch m_batch;
  bool m_sorted = true;
  bool m_recordsSorted = true;
  std::FILE* m_problems;
  std::int64_t m_problemCount = 0;
  std::vector<std::string> m_notApplied;
};

template <typename Each>
void EditResolver::forEachProblem(Each&& each) {
  std::rewind(m_problems);
  std::string line;
  for (int c; (c = std::fgetc(m_problems)) != EOF;) {
    if (c == '\n') {
      each(line);
      line.clear();
    } else {
      line += static_cast<char>(c);
    }
  }
}

}  // namespace zelmora
