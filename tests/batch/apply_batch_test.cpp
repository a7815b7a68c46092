// apply's engine in process: all or nothing, exactly the changed 4-byte slots, a dry run that
// writes nothing, and an undo list that puts the old bytes back.
#include "batch/apply/apply_batch.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "actions/batch_save.h"
#include "model/file_error.h"
#include "tests/batch/memory_undo.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_on_disk.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Two parts "part K" of two objects "object J"; slot i of part k holds k + i / 32.
struct Files : CacheOnDisk {
  // The file's bytes with the float at each offset replaced.
  [[nodiscard]] std::string withAll(
      const std::vector<std::pair<std::int32_t, float>>& slots) const {
    std::string changed = bytes;
    for (const auto& [offset, value] : slots) {
      changed.replace(static_cast<std::size_t>(offset), 4, floatBytes(value));
    }
    return changed;
  }
};

// Three slots change; the part's slot 1 is given its own value and stays.
const std::string kThreeChanges = R"([
  {"address": "0/1", "slot": 0, "text": "12.5"},
  {"address": "1", "name": "part 1", "slot": 18, "text": "-2"},
  {"address": "1", "slot": 1, "text": "1,03125"},
  {"address": "1/0", "slot": 13, "bits": "3f800000"}])";

class Heard : public ApplyListener {
 public:
  void change(const BatchChange& change) override {
    changes.push_back(addressText(change.address) + " " + std::to_string(change.slot));
  }
  void notApplied(const std::string& line) override { lists.push_back(line); }

  std::vector<std::string> changes;
  std::vector<std::string> lists;
};

std::int64_t apply(const Files& f, const std::string& edits, const ApplyOptions& options,
                   ApplyListener& listener) {
  std::istringstream in(edits);
  return ApplyBatch(f.path, FileSystem::system()).run(in, options, listener);
}

TEST(ApplyBatch, AGoodBatchWritesExactlyTheChangedSlots) {
  const Files f;
  Heard heard;
  EXPECT_EQ(apply(f, kThreeChanges, {}, heard), 3);
  EXPECT_EQ(readWholeFile(f.path), f.withAll({{f.builder.objectValueOffset(0, 1), 12.5f},
                                              {f.builder.partValueOffset(1) + 72, -2.0f},
                                              {f.builder.objectValueOffset(1, 0) + 52, 1.0f}}));
  EXPECT_EQ(heard.changes, (std::vector<std::string>{"0/1 0", "1 18", "1/0 13"}));
}

TEST(ApplyBatch, ABatchWithOneBadRowWritesNothing) {
  const Files f;
  MemoryUndo undo;
  Heard heard;
  const std::string edits = kThreeChanges.substr(0, kThreeChanges.size() - 1) +
                            R"(, {"address": "0/0", "name": "object 5", "slot": 1, "text": "3"}])";
  try {
    static_cast<void>(apply(f, edits, {.undo = &undo}, heard));
    FAIL() << "the batch was taken";
  } catch (const BatchRejected& rejected) {
    std::vector<std::string> problems;
    rejected.forEachProblem([&](const std::string& line) { problems.push_back(line); });
    EXPECT_EQ(problems, (std::vector<std::string>{
                            "элемент 5: 0/0: имя «object 5» не совпадает с именем в файле "
                            "«object 0»"}));
    EXPECT_STREQ(rejected.what(), "пакет правок отклонён (ошибок: 1), ничего не записано");
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_TRUE(undo.discarded);
  EXPECT_FALSE(undo.finished);
}

// The undo list is whole and flushed before the save, and stays only when the save succeeds.
TEST(ApplyBatch, TheUndoListIsKeptOnlyForASavedBatch) {
  const Files f;
  Heard heard;
  MemoryUndo failed;
  FailingFileSystem files;
  files.failCall(FailingFileSystem::Call::Rename, 0);
  std::istringstream in(kThreeChanges);
  EXPECT_THROW(static_cast<void>(ApplyBatch(f.path, files).run(in, {.undo = &failed}, heard)),
               FileError);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_TRUE(failed.finished);
  EXPECT_TRUE(failed.discarded);
  EXPECT_FALSE(failed.kept);

  MemoryUndo saved;
  EXPECT_EQ(apply(f, kThreeChanges, {.undo = &saved}, heard), 3);
  EXPECT_TRUE(saved.finished);
  EXPECT_TRUE(saved.kept);
  EXPECT_FALSE(saved.discarded);
}

TEST(ApplyBatch, ADryRunListsTheChangesAndWritesNothing) {
  const Files f;
  MemoryUndo undo;
  Heard heard;
  EXPECT_EQ(apply(f, kThreeChanges, {.dryRun = true, .undo = &undo}, heard), 3);
  EXPECT_EQ(heard.changes.size(), 3u);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_EQ(undo.text.str(), "");
  EXPECT_FALSE(undo.finished);
}

TEST(ApplyBatch, TheUndoListPutsTheOldBytesBack) {
  const Files f;
  MemoryUndo undo;
  Heard heard;
  ASSERT_EQ(apply(f, kThreeChanges, {.undo = &undo}, heard), 3);
  EXPECT_TRUE(undo.finished);
  ASSERT_NE(readWholeFile(f.path), f.bytes);

  EXPECT_EQ(apply(f, undo.text.str(), {}, heard), 3);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  // Applied again, it finds every old value in place.
  EXPECT_EQ(apply(f, undo.text.str(), {}, heard), 0);
}

}  // namespace
}  // namespace zelmora::test
