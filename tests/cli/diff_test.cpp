/*
 * Runs the diff command on pairs of generated cache files and checks its exit status, its JSON
 * document and its readable text. Exit 0 means no reported difference, 1 a difference or a part
 * that can't be listed, and 2 trouble, such as bad options, an unopened file or a failed write. A
 * typical test generates `before`, copies it to `after`, edits the copy and hands both to the diff
 * helper, which writes them into a temporary folder and runs the command. Expected JSON is put
 * together by record, counts and partCounts and compared whole, so an extra or missing key fails
 * too.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "model/cache_error.h"
#include "model/file_system.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

using nlohmann::json;

// Names as the file stores them, in code page 1251.
const std::string kBarrel = "\xC1\xEE\xF7\xEA\xE0";  // «Бочка»
const std::string kBridge = "\xCC\xEE\xF1\xF2";      // «Мост»
const std::string kCrate = "\xDF\xF9\xE8\xEA";       // «Ящик»

// The tests lean on the builder's regular content: names run "part 0", "part 1" and, inside each
// part, "object 0", "object 1". Values are exact binary fractions: slot 3 of part 1 is 1 + 3/32 =
// 1.09375, and slot 1 of object 1/2 is 1002 + 1/16 = 1002.0625, so the expected decimals need no
// rounding.
std::vector<PartSpec> generated(int parts, int objectsEach) {
  return CacheBuilder().parts(parts, objectsEach).specs();
}

// Parts are added in vector order, so an index in the vector is the part's address in the file.
// Erasing or inserting an element therefore shifts the addresses of those after it.
CacheBuilder built(const std::vector<PartSpec>& parts) {
  CacheBuilder builder;
  for (const PartSpec& part : parts) {
    builder.part(part);
  }
  return builder;
}

// Keeps the exact bit pattern, which a decimal literal could not do for a NaN payload.
float fromBits(std::uint32_t bits) {
  return std::bit_cast<float>(bits);
}

// zelmora-cli diff [extra...] OLD NEW over the two generated files.
CliResult diff(const std::vector<PartSpec>& oldParts, const std::vector<PartSpec>& newParts,
               std::vector<std::string> extra = {"--json"}) {
  // The folder is local and must stay alive until runCli returns, because the command opens the
  // files by path.
  const TempDir folder;
  // The command goes in front and the two paths last, old before new: {"--json"} becomes diff
  // --json OLD NEW, and an empty list becomes diff OLD NEW, the readable form.
  extra.insert(extra.begin(), "diff");
  extra.push_back(folder.write("old.bin", built(oldParts).bytes()));
  extra.push_back(folder.write("new.bin", built(newParts).bytes()));
  return runCli(extra);
}

// The name is given in UTF-8, as the JSON has it, while the specs hold code page 1251 bytes.
json record(const std::string& address, const std::string& name) {
  return {{"address", address}, {"name", name}};
}

// These are numbers of records, not of slots: an object with two changed slots adds one to
// "changed".
json counts(int changed, int added, int removed, int renamed, int moved = 0) {
  return {{"changed", changed},
          {"added", added},
          {"removed", removed},
          {"renamed", renamed},
          {"moved", moved}};
}

// Only the summary of parts has "failed". It also expects "moved" to be 0, from the default of
// counts.
json partCounts(int changed, int added, int removed, int renamed, int failed) {
  json c = counts(changed, added, removed, renamed);
  c["failed"] = failed;
  return c;
}

TEST(Diff, IdenticalFilesHaveNoDifferenceAndExitZero) {
  const auto parts = generated(2, 3);

  const CliResult result = diff(parts, parts);
  const CliResult text = diff(parts, parts, {});

  EXPECT_EQ(result.status, 0) << result.err;
  const json document = result.json();
  for (const char* list : {"changed", "renamed", "moved", "added", "removed", "failed"}) {
    EXPECT_EQ(document[list], json::array()) << list;
  }
  EXPECT_EQ(document["summary"]["parts"], partCounts(0, 0, 0, 0, 0));
  EXPECT_EQ(document["summary"]["objects"], counts(0, 0, 0, 0));
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "частей: без изменений; объектов: без изменений\n");
}

// Each changed slot is its own entry: the part's own value comes first, at address "1", then those
// of its object at "1/0" in slot order. The difference is new minus old: 5 - 1.09375 = 3.90625,
// and -1 - 1000.625 = -1001.625.
TEST(Diff, ChangedValuesCarryBothValuesTheirMeaningAndDifference) {
  const auto before = generated(2, 2);
  auto after = before;
  after[1].values[3] = 5.0f;                // was 1 + 3/32
  after[1].objects[0].values[0] = 1002.5f;  // was 1000
  after[1].objects[0].values[10] = -1.0f;   // the separator was 1000.625

  const CliResult result = diff(before, after);

  EXPECT_EQ(result.status, 1) << result.err;
  const json document = result.json();
  const json expected = json::parse(R"([
    {"old": {"address": "1", "name": "part 1"}, "new": {"address": "1", "name": "part 1"},
     "slot": 3, "meaning": "v4",
     "oldValue": {"bits": "3f8c0000", "text": "1,09375", "value": 1.09375},
     "newValue": {"bits": "40a00000", "text": "5", "value": 5},
     "difference": 3.90625},
    {"old": {"address": "1/0", "name": "object 0"}, "new": {"address": "1/0", "name": "object 0"},
     "slot": 0, "meaning": "x",
     "oldValue": {"bits": "447a0000", "text": "1000", "value": 1000},
     "newValue": {"bits": "447aa000", "text": "1002,5", "value": 1002.5},
     "difference": 2.5},
    {"old": {"address": "1/0", "name": "object 0"}, "new": {"address": "1/0", "name": "object 0"},
     "slot": 10, "meaning": "separator",
     "oldValue": {"bits": "447a2800", "text": "1000,625", "value": 1000.625},
     "newValue": {"bits": "bf800000", "text": "-1", "value": -1},
     "difference": -1001.625}])");
  EXPECT_EQ(document["changed"], expected);
  // One part and one object are changed: the part counts for its own slot 3, and the object counts
  // once for its two slots.
  EXPECT_EQ(document["summary"]["parts"], partCounts(1, 0, 0, 0, 0));
  EXPECT_EQ(document["summary"]["objects"], counts(1, 0, 0, 0));
  // Numbers are written as the shortest text that reads back to the same float.
  EXPECT_NE(result.out.find(R"("value":1002.5})"), std::string::npos) << result.out;
}

TEST(Diff, TextGroupsTheChangesUnderTheirPartAndEndsWithTheSummary) {
  auto before = generated(3, 3);
  auto after = before;
  after[1].values[0] = 7.0f;
  // Edited before the erase below, so index 2 is still "object 2". The erase then moves it to
  // index 1, which is why the text shows 1/2 → 1/1.
  after[1].objects[2].values[1] = -0.5f;
  after[1].objects.erase(after[1].objects.begin());
  // The removed part takes three objects with it, yet the summary has only one removed object, the
  // one erased from part 1. Objects of a removed part are not counted by themselves.
  after.erase(after.begin() + 2);

  const CliResult result = diff(before, after, {});

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_EQ(result.out,
            "Часть 1 «part 1»\n"
            "  1 «part 1»: v1 (слот 0): 1 → 7 (разница 6)\n"
            "  удалён объект 1/0 «object 0»\n"
            "  1/2 «object 2» → 1/1: y (слот 1): 1002,0625 → -0,5 (разница -1002,5625)\n"
            "Удалена часть 2 «part 2»\n"
            "частей: 1 изменена, 1 удалена; объектов: 1 изменён, 1 удалён\n");
}

// Pairing by position would compare old 0/1 with the new object and report changes down to the end
// of the part. Here old objects 1 to 3 are found again at 2 to 4, and such a shift is not a move
// either: the expected "moved" is 0.
TEST(Diff, AnInsertedObjectIsOneAdditionAndTheObjectsAfterItAreUnchanged) {
  const auto before = generated(2, 4);
  auto after = before;
  ObjectSpec inserted{.name = kBarrel};
  inserted.values.fill(3.0f);
  after[0].objects.insert(after[0].objects.begin() + 1, inserted);

  const CliResult result = diff(before, after);

  EXPECT_EQ(result.status, 1) << result.err;
  const json document = result.json();
  EXPECT_EQ(document["changed"], json::array());
  EXPECT_EQ(document["added"], json::array({record("0/1", "Бочка")}));
  EXPECT_EQ(document["removed"], json::array());
  EXPECT_EQ(document["summary"]["objects"], counts(0, 1, 0, 0));
}

// Old parts 2 and 3 become 1 and 2, and the addresses of their objects change with them, but none
// of this is a difference. The two objects of the removed part stay out of the object counts.
TEST(Diff, ARemovedPartIsOneRemovalAndThePartsAfterItAreUnchanged) {
  const auto before = generated(4, 2);
  auto after = before;
  after.erase(after.begin() + 1);

  const CliResult result = diff(before, after);

  EXPECT_EQ(result.status, 1) << result.err;
  const json document = result.json();
  EXPECT_EQ(document["changed"], json::array());
  EXPECT_EQ(document["removed"], json::array({record("1", "part 1")}));
  EXPECT_EQ(document["summary"]["parts"], partCounts(0, 0, 1, 0, 0));
  EXPECT_EQ(document["summary"]["objects"], counts(0, 0, 0, 0));
}

// Reversed objects of unique names are the same objects, moved, but for the middle one, which
// stays in its place; apply of such a diff writes the changed values at the old addresses and
// leaves the moves.
TEST(Diff, ReorderedObjectsAreMovedWithTheirChangesAndApplyLeavesTheMoves) {
  auto before = generated(2, 3);
  // Sets a plain old value, so that the change reads 2 → 4,5 with a difference of 2,5.
  before[1].objects[0].values[1] = 2.0f;
  auto after = before;
  std::reverse(after[1].objects.begin(), after[1].objects.end());
  // Must come after the reverse: index 2 now holds what was object 0.
  after[1].objects[2].values[1] = 4.5f;  // object 0, now last
  const TempDir folder;
  const std::string oldPath = folder.write("old.bin", built(before).bytes());
  const std::string newPath = folder.write("new.bin", built(after).bytes());

  const CliResult result = runCli({"diff", "--json", oldPath, newPath});
  const CliResult text = runCli({"diff", oldPath, newPath});

  EXPECT_EQ(result.status, 1) << result.err;
  const json document = result.json();
  const auto move = [](const std::string& from, const std::string& to, const std::string& name) {
    return json{{"old", record(from, name)}, {"new", record(to, name)}};
  };
  // The list is in the order of the old addresses. Object 1 is absent because it is at 1/1 in both
  // files.
  EXPECT_EQ(document["moved"],
            json::array({move("1/0", "1/2", "object 0"), move("1/2", "1/0", "object 2")}))
      << document["moved"];
  EXPECT_EQ(document["added"], json::array());
  EXPECT_EQ(document["removed"], json::array());
  ASSERT_EQ(document["changed"].size(), 1u) << document["changed"];
  EXPECT_EQ(document["changed"][0]["old"], record("1/0", "object 0"));
  EXPECT_EQ(document["changed"][0]["new"], record("1/2", "object 0"));
  // Object 0 is counted twice, as changed and as moved, so the kinds do not exclude each other.
  EXPECT_EQ(document["summary"]["objects"], counts(1, 0, 0, 0, 2));
  // Part 1 gets a heading because its objects differ, while the summary still calls the parts
  // unchanged: a part counts as changed for its own values only. The move of an object is written
  // before its changes.
  EXPECT_EQ(text.out,
            "Часть 1 «part 1»\n"
            "  перемещён объект 1/0 «object 0» → 1/2\n"
            "  1/0 «object 0» → 1/2: y (слот 1): 2 → 4,5 (разница 2,5)\n"
            "  перемещён объект 1/2 «object 2» → 1/0\n"
            "частей: без изменений; объектов: 1 изменён, 2 перемещено\n");

  const std::string edits = folder.write("diff.json", result.out);
  const CliResult applied = runCli({"apply", oldPath, edits});
  ASSERT_EQ(applied.status, 0) << applied.err;
  // Moves that are not applied do not make apply fail, but their number is told on stderr.
  EXPECT_NE(applied.err.find("«moved»: 2"), std::string::npos) << applied.err;
  // Starts from `before`, not `after`: the file keeps its old order, and 4.5 lands at 1/0, the
  // object's address in the old file.
  auto expected = before;
  expected[1].objects[0].values[1] = 4.5f;
  EXPECT_EQ(readWholeFile(oldPath), built(expected).bytes());
}

// One renamed record and the number of its slots that also change. changedSlots is both the input
// and the expected number of reported changes when the pair is kept.
struct RenameCase {
  std::string what;
  bool part;         // rename part 1, else object 1/1
  int changedSlots;  // slots 0.. of the renamed record given new values
  bool pairedAsRenamed;
};

class DiffRenames : public ::testing::TestWithParam<RenameCase> {};

// A name found on one side only leaves two possible readings, a rename or a removal with an
// addition, and the number of differing slots decides. The test renames either part 1 or its
// object 1 and checks that exactly one reading is reported.
TEST_P(DiffRenames, PairRecordsOfANewNameWhenAtMostHalfTheirSlotsDiffer) {
  const RenameCase& c = GetParam();
  const auto before = generated(3, 3);
  auto after = before;
  // Both references stay valid because no vector in `after` is resized below; only the one the
  // case selects is written through.
  auto& renamedPart = after[1];
  auto& renamedObject = after[1].objects[1];
  if (c.part) {
    renamedPart.name = kBridge;
    for (int i = 0; i < c.changedSlots; ++i) {
      // -100 has to differ from the generated value in every slot it replaces, or the count of
      // slot changes below would fall short.
      renamedPart.values[static_cast<std::size_t>(i)] = -100.0f;
    }
  } else {
    renamedObject.name = kCrate;
    for (int i = 0; i < c.changedSlots; ++i) {
      renamedObject.values[static_cast<std::size_t>(i)] = -100.0f;
    }
  }
  // Inside a renamed part the objects are still compared.
  after[1].objects[2].values[4] = 9.0f;

  const CliResult result = diff(before, after);

  EXPECT_EQ(result.status, 1) << result.err;
  const json document = result.json();
  const std::string oldAddress = c.part ? "1" : "1/1";
  const std::string oldName = c.part ? "part 1" : "object 1";
  const std::string newName = c.part ? "Мост" : "Ящик";
  const json& kinds = document["summary"][c.part ? "parts" : "objects"];
  if (c.pairedAsRenamed) {
    EXPECT_EQ(document["renamed"], json::array({{{"old", record(oldAddress, oldName)},
                                                 {"new", record(oldAddress, newName)}}}));
    EXPECT_EQ(document["removed"], json::array());
    EXPECT_EQ(document["added"], json::array());
    int slotChanges = 0;
    // Counts only changes of the renamed record itself; the extra change in object 1/2 has another
    // old address and is left out. Each counted change must carry the old name on one side and the
    // new name on the other.
    for (const json& change : document["changed"]) {
      if (change["old"]["address"] == oldAddress) {
        EXPECT_EQ(change["new"], record(oldAddress, newName));
        ++slotChanges;
      }
    }
    EXPECT_EQ(slotChanges, c.changedSlots);
    EXPECT_EQ(kinds["renamed"], 1);
    // Guards back() below, which needs a non-empty array. The change in object 1/2 comes last
    // because its address follows both "1" and "1/1". In a part case it also proves that pairing
    // went on into the renamed part.
    ASSERT_FALSE(document["changed"].empty());
    EXPECT_EQ(document["changed"].back()["old"], record("1/2", "object 2"));
  } else {
    EXPECT_EQ(document["renamed"], json::array());
    EXPECT_EQ(document["removed"], json::array({record(oldAddress, oldName)}));
    EXPECT_EQ(document["added"], json::array({record(oldAddress, newName)}));
    EXPECT_EQ(kinds["renamed"], 0);
  }
}

// The cases stand on both sides of the limit. For an object 7 changed slots still pair and 8 do
// not; for a part half of 19 is 9.5, so 9 pair and 10 do not.
INSTANTIATE_TEST_SUITE_P(Cases, DiffRenames,
                         ::testing::Values(RenameCase{"object same values", false, 0, true},
                                           RenameCase{"object half its slots", false, 7, true},
                                           RenameCase{"object over half", false, 8, false},
                                           RenameCase{"part same values", true, 0, true},
                                           RenameCase{"part nine of nineteen", true, 9, true},
                                           RenameCase{"part ten of nineteen", true, 10, false}),
                         CaseName());

// Floats are given as bits, since NaN payloads and the sign of zero matter here. An absent
// tolerance is not the same as "0": without the option bits are compared, with it the numeric
// difference is. `difference` is read only when `shown` is true, and json() stands for null.
struct ValueCase {
  std::string what;
  std::uint32_t oldBits;
  std::uint32_t newBits;
  std::optional<std::string> tolerance;
  bool shown;
  json difference;
};

class DiffValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(DiffValues, ReportChangedBitsUnlessTheToleranceHidesTheirDifference) {
  const ValueCase& c = GetParam();
  auto before = generated(1, 2);
  // Set before the copy, so the two files differ in this one slot and a reported list has exactly
  // one entry.
  before[0].objects[1].values[5] = fromBits(c.oldBits);
  auto after = before;
  after[0].objects[1].values[5] = fromBits(c.newBits);
  std::vector<std::string> options = {"--json"};
  // Goes after --json; diff then appends the paths behind it.
  if (c.tolerance) {
    options.insert(options.end(), {"--tolerance", *c.tolerance});
  }

  const CliResult result = diff(before, after, options);

  // A difference hidden by the tolerance counts as none for the exit status too.
  EXPECT_EQ(result.status, c.shown ? 1 : 0) << result.err;
  const json changed = result.json()["changed"];
  if (!c.shown) {
    EXPECT_EQ(changed, json::array());
    return;
  }
  ASSERT_EQ(changed.size(), 1u) << changed;
  // Eight hex digits and the terminating null. Comparing bits works for NaN as well, which is not
  // equal to itself as a number.
  char bits[9];
  std::snprintf(bits, sizeof bits, "%08x", c.newBits);
  EXPECT_EQ(changed[0]["newValue"]["bits"], bits);
  EXPECT_EQ(changed[0]["slot"], 5);
  EXPECT_EQ(changed[0]["meaning"], "rot2");
  // Null when either side is NaN or infinite, as JSON has no such numbers.
  EXPECT_EQ(changed[0]["difference"], c.difference);
  // A new value that is not finite has null for its number, so "bits" is what tells one NaN from
  // another.
  if (std::isnan(fromBits(c.newBits)) || std::isinf(fromBits(c.newBits))) {
    EXPECT_EQ(changed[0]["newValue"]["value"], json());
  }
}

// 0x3f800000 is 1, 0x3fa00000 is 1.25 and 0x3fc00000 is 1.5. A difference of 0.25 is hidden by a
// tolerance of 0,25, so the limit is inclusive, while 0.5 is over 0.25 and shown. Zero against
// minus zero differs by 0: tolerance 0 hides it, but without the option the changed sign bit is
// reported. NaN and infinity are shown even under a huge tolerance. Both a comma and a point are
// taken in the number.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiffValues,
    ::testing::Values(
        ValueCase{"NaN payload never hidden", 0x7fc00001, 0x7fc00002, "1e30", true, json()},
        ValueCase{"NaN to number never hidden", 0x7fc00000, 0x3f800000, "1e30", true, json()},
        ValueCase{"infinity to the largest float", 0x7f800000, 0x7f7fffff, "1e38", true, json()},
        ValueCase{"minus zero without tolerance", 0x00000000, 0x80000000, {}, true, 0.0},
        ValueCase{"minus zero with tolerance 0", 0x00000000, 0x80000000, "0", false, json()},
        ValueCase{"difference equal to the tolerance", 0x3f800000, 0x3fa00000, "0,25", false,
                  json()},
        ValueCase{"difference above the tolerance", 0x3f800000, 0x3fc00000, "0.25", true, 0.5}),
    CaseName());

TEST(Diff, APartWhoseListingFailsIsReportedAndTheOtherPartsAreCompared) {
  const auto before = generated(3, 2);
  auto after = before;
  // Breaks the listing of part 1 in the new file only. Its name is still readable, so the failure
  // can be reported with address and name.
  after[1].objects[1].nameLength = -5;
  after[2].objects[0].values[2] = 0.5f;

  const CliResult result = diff(before, after);
  const CliResult text = diff(before, after, {});

  EXPECT_EQ(result.status, 1) << result.err;
  const json document = result.json();
  ASSERT_EQ(document["failed"].size(), 1u) << document["failed"];
  const json& failed = document["failed"][0];
  EXPECT_EQ(failed["file"], "new");
  EXPECT_EQ(failed["address"], "1");
  EXPECT_EQ(failed["name"], "part 1");
  EXPECT_EQ(failed["error"]["kind"], "negative-name-length");
  // The change in part 2 is the only one: the failed part adds none, and the comparison goes on
  // past it.
  ASSERT_EQ(document["changed"].size(), 1u);
  EXPECT_EQ(document["changed"][0]["old"], record("2/0", "object 0"));
  EXPECT_EQ(document["summary"]["parts"], partCounts(0, 0, 0, 0, 1));
  EXPECT_EQ(text.status, 1);
  EXPECT_NE(text.out.find("Часть 1 «part 1»\n  часть 1 «part 1» не читается в новом файле "
                          "(negative-name-length): "),
            std::string::npos)
      << text.out;
}

// The parts are present but empty in the old file, so they pair up and each of the 2 × 3000
// objects is an addition. The size and both ends of the list are checked: entry 0 is 0/0 and entry
// 5999 is 1/2999.
TEST(Diff, ListsLongerThanTheirSpoolInMemoryComeBackWhole) {
  const auto before = generated(2, 0);
  const auto after = generated(2, 3000);

  const CliResult result = diff(before, after);

  EXPECT_EQ(result.status, 1) << result.err;
  const json added = result.json()["added"];
  ASSERT_EQ(added.size(), 6000u);
  EXPECT_EQ(added[0], record("0/0", "object 0"));
  EXPECT_EQ(added[5999], record("1/2999", "object 2999"));
}

TEST(Diff, APathThatIsNotUtf8IsWrittenWithReplacementCharacters) {
  const TempDir folder;
  const std::string bytes = built(generated(1, 1)).bytes();
  // The byte 0xff never occurs in UTF-8.
  const std::string path = folder.write("old\xff.bin", bytes);

  const CliResult result = runCli({"diff", "--json", path, folder.write("new.bin", bytes)});

  EXPECT_EQ(result.status, 0) << result.err;
  const std::string old = result.json()["old"];
  // U+FFFD takes three bytes in UTF-8, so the file name is 3 + 3 + 4 = 10 bytes long. Only this
  // tail is compared, as the folder's path varies.
  EXPECT_EQ(old.substr(old.size() - 10), "old\xEF\xBF\xBD.bin");
}

// "--tolerance" and "--json" stand anywhere after the command, as every option does.
TEST(Diff, OptionsStandAnywhereOnTheLine) {
  auto before = generated(1, 1);
  auto after = before;
  // The difference of 0.25 lies under the tolerance of 0.5 used in the list and over the 0.125
  // used at the end.
  after[0].objects[0].values[3] += 0.25f;
  const TempDir folder;
  const std::string oldPath = folder.write("old.bin", built(before).bytes());
  const std::string newPath = folder.write("new.bin", built(after).bytes());
  const std::vector<std::vector<std::string>> commands = {
      {"diff", "--tolerance", "0,5", oldPath, newPath, "--json"},
      {"diff", oldPath, "--tolerance", "0.5", newPath, "--json"},
      {"diff", "--json", oldPath, newPath, "--tolerance=0,5"},
      {"diff", "--json", "--tolerance", "0.5", "--", oldPath, newPath},
  };
  for (const auto& command : commands) {
    const CliResult result = runCli(command);
    EXPECT_EQ(result.status, 0) << command[1] << ' ' << command[2] << result.err;
    EXPECT_EQ(result.json()["changed"], json::array());
  }
  // Shows that the zeros above come from the tolerance: with 0,125 the same files differ.
  EXPECT_EQ(runCli({"diff", oldPath, newPath, "--tolerance", "0,125"}).status, 1);
}

// Status 1 already means that differences were found, so trouble needs a status of its own. The
// commands cover a missing file on either side, too few and too many paths, a tolerance that is no
// number, negative or without its value, and an unknown option.
TEST(Diff, TroubleExitsTwo) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", built(generated(1, 1)).bytes());
  const std::string missing = (folder.path() / "missing.bin").string();
  const std::vector<std::vector<std::string>> commands = {
      {"diff", path, missing},
      {"diff", "--json", missing, path},
      {"diff", path},
      {"diff", "--tolerance", "abc", path, path},
      {"diff", "--tolerance", "-1", path, path},
      {"diff", path, path, "--tolerance"},
      {"diff", path, path, path},
      {"diff", "--context", path, path},
  };
  for (const auto& command : commands) {
    const CliResult result = runCli(command);
    EXPECT_EQ(result.status, 2) << command[1] << ' ' << command[2];
    // With --json the error may be on stdout, without it on stderr, so something on either stream
    // is enough.
    EXPECT_FALSE(result.err.empty() && result.out.empty());
  }
}

// A failed write to stdout is trouble too: 2, where the other commands exit 1.
TEST(Diff, AFailedWriteToStdoutExitsTwo) {
  // Forty parts with one changed object each give the first two commands a longer output. The
  // third compares a file with itself, where a write that fails must turn 0 into 2.
  auto before = generated(40, 30);
  auto after = before;
  for (PartSpec& part : after) {
    part.objects[0].values[0] = -1.0f;
  }
  const TempDir folder;
  const std::string oldPath = folder.write("old.bin", built(before).bytes());
  const std::string newPath = folder.write("new.bin", built(after).bytes());
  for (const Stdout kind : {Stdout::Full, Stdout::Closed, Stdout::BrokenPipe}) {
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"diff", oldPath, newPath},
          std::vector<std::string>{"diff", "--json", oldPath, newPath},
          std::vector<std::string>{"diff", oldPath, oldPath}}) {
      const CliResult result = runCli(command, kind);
      EXPECT_EQ(result.status, 2) << static_cast<int>(kind) << ' ' << command[1] << result.err;
      // Only the start of the message is compared; what follows it is left open.
      EXPECT_TRUE(result.err.starts_with("zelmora-cli: не удалось записать в стандартный вывод"))
          << result.err;
    }
  }
}

// The real file system, but one path does not open; nothing else is kept, so the diff's
// reading threads may share it.
class RefusingFileSystem : public FileSystem {
 public:
  explicit RefusingFileSystem(std::string refused) : m_refused(std::move(refused)) {}

  // The path is compared as text, so it must be spelled just as on the command line. Any other
  // path goes to the real file system in the same mode.
  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    if (path == m_refused) {
      throw CacheError::cannotOpen(path, "refused by the test");
    }
    return FileSystem::system().open(path, mode);
  }

 private:
  const std::string m_refused;
};

// Both files exist and hold the same valid bytes, so the refusal can only come from `files`. The
// second run uses the same object with the old path alone and succeeds, which shows that the
// refusal depends on the path.
TEST(Diff, ReadsThroughTheCommandsFileSystem) {
  const TempDir folder;
  const std::string bytes = built(generated(2, 2)).bytes();
  const std::string oldPath = folder.write("old.bin", bytes);
  const std::string newPath = folder.write("new.bin", bytes);
  RefusingFileSystem files(newPath);

  const CliResult refused = runCliHere({"diff", "--json", oldPath, newPath}, files);
  const CliResult allowed = runCliHere({"diff", oldPath, oldPath}, files);

  EXPECT_EQ(refused.status, 2) << refused.err;
  EXPECT_EQ(refused.json()["error"]["kind"], "cannot-open");
  EXPECT_EQ(allowed.status, 0) << allowed.err;
}

}  // namespace
}  // namespace zelmora::test
