// The diff engine in process: the events it tells a report, for two small built files.
#include "batch/diff/file_diff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Every event as one line, in the order told.
class EventLines : public DiffReport {
 public:
  void begin() override { lines.emplace_back("begin"); }
  void partPair(const RecordPair& parts) override {
    lines.push_back("parts " + addressText(parts.oldRecord.address) + " " +
                    addressText(parts.newRecord.address));
  }
  // std::to_string prints six decimals, so a change from 1 to 2 reads "1.000000 -> 2.000000" in
  // the expected lists.
  void changed(const RecordPair& records, const SlotChange& change) override {
    lines.push_back("changed " + addressText(records.oldRecord.address) + " slot " +
                    std::to_string(change.slot) + " " + std::to_string(change.oldValue) + " -> " +
                    std::to_string(change.newValue));
  }
  void renamed(const RecordPair& records) override {
    lines.push_back("renamed " + records.oldRecord.name + " -> " + records.newRecord.name);
  }
  void moved(const RecordPair& records) override {
    lines.push_back("moved " + addressText(records.oldRecord.address) + " -> " +
                    addressText(records.newRecord.address));
  }
  void added(const RecordRef& record) override { lines.push_back("added " + record.name); }
  void removed(const RecordRef& record) override { lines.push_back("removed " + record.name); }
  // No expected list holds a "failed" line, so a part that could not be compared breaks the test
  // by its mere presence.
  void failed(DiffSide side, const RecordRef& part, const CacheError&) override {
    lines.push_back(std::string("failed ") + (side == DiffSide::Old ? "old " : "new ") + part.name);
  }
  void finish(const DiffSummary&) override { lines.emplace_back("finish"); }

  std::vector<std::string> lines;
};

// Returned by value, so each test changes a copy of its own. Slot 0 is the only value set; the
// slots left alone are told as 0.000000 when they change.
PartSpec village() {
  PartSpec part{.name = "village", .objects = {{.name = "well"}, {.name = "barn"}}};
  part.values[0] = 1;
  return part;
}

// A part in the same place under another name is that part renamed.
TEST(FileDiff, TellsEachChangeAdditionAndRenameInFileOrder) {
  const TempDir folder;
  CacheBuilder before;
  before.part(village()).part({.name = "bridge"});
  PartSpec changed = village();
  // One part gets three kinds of change: a value of its own, a value of its second object and a
  // new object at the end.
  changed.values[0] = 2;
  changed.objects[1].values[2] = -3;
  changed.objects.push_back({.name = "fence"});
  CacheBuilder after;
  after.part(changed).part({.name = "tower"});
  const std::string oldPath = folder.write("old.bin", before.bytes());
  const std::string newPath = folder.write("new.bin", after.bytes());

  EventLines report;
  const DiffSummary summary = diffFiles(oldPath, newPath, {}, report, FileSystem::system());

  // The part's own slots come first, then its objects in order, and all of part 0 is told before
  // part 1 begins.
  EXPECT_EQ(report.lines,
            (std::vector<std::string>{"begin", "parts 0 0", "changed 0 slot 0 1.000000 -> 2.000000",
                                      "changed 0/1 slot 2 0.000000 -> -3.000000", "added fence",
                                      "parts 1 1", "renamed bridge -> tower", "finish"}));
  EXPECT_TRUE(summary.differs());
  // The renamed part counts under renamed and not under changed, so changed stays at 1 for village
  // alone.
  EXPECT_EQ(summary.parts.changed, 1);
  EXPECT_EQ(summary.objects.added, 1);
  EXPECT_EQ(summary.parts.renamed, 1);
}

// Objects and parts of unique names are paired by name in any order; a moved object's changed
// values are still told, and repeated names are aligned by their order as before.
TEST(FileDiff, PairsReorderedRecordsByNameAndTellsTheMovesAndTheirChanges) {
  const TempDir folder;
  PartSpec lane{
      .name = "lane",
      .objects = {{.name = "well"}, {.name = "barn"}, {.name = "mill"}, {.name = "gate"}}};
  // "tree" appears twice, so its name alone cannot tell which old one belongs to which new one;
  // "hut" is unique.
  PartSpec woods{.name = "woods", .objects = {{.name = "tree"}, {.name = "tree"}, {.name = "hut"}}};
  CacheBuilder before;
  before.part(lane).part(woods).part({.name = "ford"});
  // The reversal gives gate, mill, barn, well, so well goes from place 0 to 3, barn from 1 to 2,
  // mill from 2 to 1 and gate from 3 to 0.
  std::reverse(lane.objects.begin(), lane.objects.end());
  lane.objects[3].values[2] = 8;  // well, now last
  woods.objects = {{.name = "hut"}, {.name = "tree"}, {.name = "tree"}};
  CacheBuilder after;
  // ford goes from last to first, which pushes lane from 0 to 1 and woods from 1 to 2.
  after.part({.name = "ford"}).part(lane).part(woods);
  const std::string oldPath = folder.write("old.bin", before.bytes());
  const std::string newPath = folder.write("new.bin", after.bytes());

  EventLines report;
  const DiffSummary summary = diffFiles(oldPath, newPath, {}, report, FileSystem::system());

  // A move is a change of order relative to the others, not of index. Reversing four objects
  // leaves one of them as the fixed point: gate gets no line although it went from 0/3 to 1/0. The
  // trees slide from 0 and 1 to 1 and 2 in their old order and are not told, nor are lane and
  // woods; only hut and ford are. Parts are told in the old file's order, so ford comes last.
  EXPECT_EQ(report.lines,
            (std::vector<std::string>{"begin", "parts 0 1", "moved 0/0 -> 1/3",
                                      "changed 0/0 slot 2 0.000000 -> 8.000000", "moved 0/1 -> 1/2",
                                      "moved 0/2 -> 1/1", "parts 1 2", "moved 1/2 -> 2/0",
                                      "parts 2 0", "moved 2 -> 0", "finish"}));
  // Three objects of lane and the hut make 4. well is counted both here and under changed.
  EXPECT_EQ(summary.objects.moved, 4);
  EXPECT_EQ(summary.objects.changed, 1);
  // A pair missed by name would show up as one object removed and one added.
  EXPECT_EQ(summary.objects.added + summary.objects.removed, 0);
  EXPECT_EQ(summary.parts.moved, 1);
}

TEST(FileDiff, AToleranceHidesWhatItCoversAndAFileDiffersFromItselfInNothing) {
  const TempDir folder;
  CacheBuilder before;
  before.part(village());
  PartSpec nudged = village();
  // The step from 1 to 1.001 is about 0.001 and lies within the tolerance of 0.01; the object's
  // step from 0 to 5 does not.
  nudged.values[0] = 1.001f;
  nudged.objects[0].values[1] = 5;
  CacheBuilder after;
  after.part(nudged);
  const std::string oldPath = folder.write("old.bin", before.bytes());
  const std::string newPath = folder.write("new.bin", after.bytes());

  EventLines tolerant;
  static_cast<void>(
      diffFiles(oldPath, newPath, {.tolerance = 0.01}, tolerant, FileSystem::system()));
  EventLines itself;
  // The same path is given for both sides. The pair of parts is told even when nothing in it
  // differs, so a "parts" line by itself is no difference.
  const DiffSummary same = diffFiles(oldPath, oldPath, {}, itself, FileSystem::system());

  EXPECT_EQ(tolerant.lines,
            (std::vector<std::string>{"begin", "parts 0 0",
                                      "changed 0/0 slot 1 0.000000 -> 5.000000", "finish"}));
  EXPECT_EQ(itself.lines, (std::vector<std::string>{"begin", "parts 0 0", "finish"}));
  EXPECT_FALSE(same.differs());
}

}  // namespace
}  // namespace zelmora::test
