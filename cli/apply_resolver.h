// Checks each row of an EDITS input against the file as it arrives and gathers the slots
// whose bits change into one SaveBatch; every problem is kept for the refusal.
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
#include "cli/address.h"
#include "cli/apply_edits.h"

namespace zelmora::cli {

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

  void row(const RowEdit& row) override;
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
  struct SeenSlots;

  LoadedPart& load(std::int32_t k);
  void addRecord(const RecordEntry& record);
  void rowProblem(const RowEdit& row, const std::string& message);

  const std::string& m_path;
  const OpenedFile& m_opened;
  std::int64_t m_fileLength;
  FileSystem& m_files;
  ChangeListener* m_listener;
  std::unique_ptr<LoadedPart> m_loaded;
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

}  // namespace zelmora::cli
