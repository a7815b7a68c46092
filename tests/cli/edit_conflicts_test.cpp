// apply of edits made against an older state of the file, or another copy: a row left as
// exported is skipped whatever the file holds, an edited row whose record changed since, or a
// diff's change whose old value the file no longer holds, is a conflict that refuses the batch.
// Beside them, the checks that only the save made, slot 10 in a diff, and the texts of messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_on_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/exported_table.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

ObjectSpec object(std::string name, float x, float y = 0) {
  ObjectSpec made{.name = std::move(name)};
  made.values[0] = x;
  made.values[1] = y;
  return made;
}

// One part of the objects given, in order.
std::string fileOf(const std::vector<ObjectSpec>& objects, CacheBuilder* layout = nullptr) {
  CacheBuilder builder;
  builder.part({.name = "Village", .objects = objects});
  if (layout != nullptr) {
    *layout = builder;
  }
  return builder.bytes();
}

std::string replacedFloat(std::string bytes, std::int32_t offset, float value) {
  bytes.replace(static_cast<std::size_t>(offset), 4, floatBytes(value));
  return bytes;
}

// Hut's x edited in an export; meanwhile another program inserts a Tree at 0/1. The Hut row is
// edited and its record is as exported, so its x lands there; the Tree rows, as exported, are
// skipped, though their addresses now name other records.
TEST(EditConflicts, AnInsertedRecordTakesNoValuesOfTheRowsAfterIt) {
  const TempDir folder;
  const std::vector<ObjectSpec> before = {object("Hut", 1), object("Tree", 10), object("Tree", 20),
                                          object("Tree", 30)};
  const std::string path = folder.write("t.bin", fileOf(before));
  const std::string table = runCli({"export", path}).out;
  const std::string edits = folder.write("t.csv", editedExport(table, 1, 3, "5"));

  std::vector<ObjectSpec> inserted = before;
  inserted.insert(inserted.begin() + 1, object("Tree", 99));
  CacheBuilder layout;
  const std::string other = fileOf(inserted, &layout);
  folder.write("t.bin", other);

  const CliResult result = runCli({"apply", path, edits});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Записано значений: 1\n");
  EXPECT_EQ(readWholeFile(path), replacedFloat(other, layout.objectValueOffset(0, 0), 5));
}

struct TableForm {
  std::string what;
  std::vector<std::string> exportOptions;
  // The export with object 0/1's y set to 9.
  std::string (*edited)(const std::string& table);
};

const std::vector<TableForm> kTableForms = {
    {"csv", {}, [](const std::string& t) { return editedExport(t, 2, 4, "9"); }},
    {"csv russian", {"--ru"}, [](const std::string& t) { return editedExport(t, 2, 4, "9", ';'); }},
    {"json",
     {"--format", "json"},
     [](const std::string& t) {
       nlohmann::json document = nlohmann::json::parse(t);
       document["rows"][1]["y"]["text"] = "9";
       return document.dump();
     }},
};

class UneditedRows : public ::testing::TestWithParam<TableForm> {};

// `set` changes 0/0 after the export; the export, with another row edited, leaves 0/0 alone,
// also when only some columns are applied.
TEST_P(UneditedRows, KeepWhatAnotherWriterSetSince) {
  for (const std::vector<std::string>& columns :
       {std::vector<std::string>{}, std::vector<std::string>{"--columns", "y"}}) {
    const CacheOnDisk f;
    std::vector<std::string> exportArguments = {"export", f.path};
    exportArguments.insert(exportArguments.end(), GetParam().exportOptions.begin(),
                           GetParam().exportOptions.end());
    const CliResult exported = runCli(exportArguments);
    ASSERT_EQ(exported.status, 0) << exported.err;
    ASSERT_EQ(runCli({"set", f.path, "0/0", "0", "500"}).status, 0);

    std::vector<std::string> applyArguments = {"apply", f.path,
                                               f.edits(GetParam().edited(exported.out))};
    applyArguments.insert(applyArguments.end(), columns.begin(), columns.end());
    const CliResult result = runCli(applyArguments);
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.out, "Записано значений: 1\n");
    const std::string expected = replacedFloat(f.with(f.builder.objectValueOffset(0, 0), 500),
                                               f.builder.objectValueOffset(0, 1) + 4, 9);
    EXPECT_EQ(readWholeFile(f.path), expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, UneditedRows, ::testing::ValuesIn(kTableForms), CaseName());

// A diff of ex.bin and a.bin applied to c.bin, whose x is neither the diff's old value nor its
// new one.
TEST(EditConflicts, ADiffWhoseOldValueTheFileNoLongerHoldsIsRefused) {
  const TempDir folder;
  const std::string ex = folder.write("ex.bin", fileOf({object("Hut", 0)}));
  const std::string a = folder.write("a.bin", fileOf({object("Hut", 10)}));
  const std::string third = fileOf({object("Hut", 7.5f)});
  const std::string c = folder.write("c.bin", third);
  const std::string diff = folder.write("c.json", runCli({"diff", ex, a, "--json"}).out);

  const CliResult result = runCli({"apply", c, diff, "--json"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(readWholeFile(c), third);
  EXPECT_EQ(result.json()["problems"],
            nlohmann::json::array({"элемент 1: 0/0: конфликт: x (слот 0): в файле 7,5 (биты "
                                   "40f00000), а diff сделан от 0 (биты 00000000)"}));
  // The file that still holds the old value takes it.
  ASSERT_EQ(runCli({"apply", ex, diff}).status, 0);
  EXPECT_EQ(readWholeFile(ex), readWholeFile(a));
}

// Three edited rows whose records another program changed after the export: a value of the
// first, the name of the second, and an object inserted before the third. Each is listed with
// its row and what changed; the row left as exported, though moved too, is not.
TEST(EditConflicts, EachEditedRowWhoseRecordChangedIsListedAndNothingIsWritten) {
  const CacheOnDisk f;
  std::string table = runCli({"export", f.path}).out;
  for (const int line : {1, 2, 3}) {
    table = editedExport(table, line, 4, "9");
  }

  CacheBuilder changed;
  PartSpec first = f.builder.specs()[0];
  first.objects[0].values[0] = -1;
  first.objects[1].name = "object 9";
  first.objects.push_back(object("well", 0));
  changed.part(first).part(f.builder.specs()[1]);
  const std::string other = changed.bytes();
  f.folder.write("cache.bin", other);

  const CliResult result = runCli({"apply", f.path, f.edits(table), "--json"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(readWholeFile(f.path), other);
  const std::string conflict = "конфликт: запись в файле изменилась после экспорта, ";
  EXPECT_EQ(
      result.json()["problems"],
      nlohmann::json::array(
          {"строка 2: 0/0: " + conflict +
               "её значения уже не те, что были экспортированы (строка и файл различаются в x, y)",
           "строка 3: 0/1: " + conflict + "в файле имя «object 9», в строке «object 1»",
           "строка 4: 1/0: " + conflict + "её значения были по смещению " +
               std::to_string(f.builder.objectValueOffset(1, 0)) + ", теперь по смещению " +
               std::to_string(changed.objectValueOffset(1, 0)) +
               " (запись вставлена или удалена перед ней)"}));
}

// A digest cell that names no digest is the row's problem; an empty one, of a row added by
// hand, leaves the row to the name check.
TEST(EditConflicts, ADigestCellIsReadOrLeftEmpty) {
  const CacheOnDisk f;
  const std::string table = runCli({"export", f.path}).out;
  const CliResult broken =
      runCli({"apply", f.path, f.edits(editedExport(table, 1, 17, "12345")), "--json"});
  EXPECT_EQ(broken.status, 2);
  EXPECT_EQ(broken.json()["problems"],
            nlohmann::json::array({"строка 2: 0/0: в столбце digest_do_not_edit «12345» — не "
                                   "отпечаток записи, который пишет export"}));

  const CliResult byHand =
      runCli({"apply", f.path, f.edits(editedExport(editedExport(table, 1, 17, ""), 1, 3, "4"))});
  ASSERT_EQ(byHand.status, 0) << byHand.err;
  EXPECT_EQ(readWholeFile(f.path), f.with(f.builder.objectValueOffset(0, 0), 4));
}

// Records that overlap four bytes apart: slot 1 of part 0 is slot 0 of part 1. The save refuses
// two writes of one slot, and so does the dry run, which lists nothing then.
TEST(EditConflicts, TheDryRunRefusesWhatTheSaveRefuses) {
  const TempDir folder;
  std::string fours = "ZELMORA-TEST";
  for (int i = 0; i < 60; ++i) {
    fours += int32Bytes(4);
  }
  const std::string path = folder.write("fours.bin", fours);
  const std::string edits = folder.write(
      "edits.json",
      R"([{"address": "0", "slot": 1, "text": "1"}, {"address": "1", "slot": 0, "text": "2"}])");
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "apply");
    std::vector<std::string> arguments = {"apply", path, edits};
    if (dryRun) {
      arguments.emplace_back("--dry-run");
    }
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("перекрываются"), std::string::npos) << result.err;
    EXPECT_EQ(readWholeFile(path), fours);
  }
}

// A diff that changes an object's separator and its x: x is written, the separator is told as
// not applied, as no save writes it.
TEST(EditConflicts, ADiffOfSlotTenAppliesItsOtherSlots) {
  const TempDir folder;
  ObjectSpec newer = object("Hut", 2);
  newer.values[10] = 5;
  CacheBuilder layout;
  const std::string older = fileOf({object("Hut", 0)}, &layout);
  const std::string path = folder.write("old.bin", older);
  const std::string diff = folder.write(
      "d.json", runCli({"diff", path, folder.write("new.bin", fileOf({newer})), "--json"}).out);

  const CliResult result = runCli({"apply", path, diff});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Записано значений: 1\n");
  EXPECT_NE(result.err.find("не применяются записи списка «changed» для слота 10 объекта "
                            "(разделитель не записывается): 1"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(readWholeFile(path), replacedFloat(older, layout.objectValueOffset(0, 0), 2));
}

// A name of the edits with a line feed is one problem, its control byte escaped as the file's
// name beside it would be.
TEST(EditConflicts, AQuotedNameIsEscapedInItsProblem) {
  const CacheOnDisk f;
  const CliResult result =
      runCli({"apply", f.path, f.edits("part,object,name,x\r\n0,0,\"a\nb\",1\r\n"), "--json"});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.json()["problems"],
            nlohmann::json::array(
                {"строка 2: 0/0: имя «a\\x0ab» не совпадает с именем в файле «object 0»"}));
}

struct MessageCase {
  std::string what;
  std::vector<std::string> arguments;  // after the file's path, or the edits' text for apply
  std::string message;
};

const std::vector<MessageCase> kMessages = {
    {"set beyond the float range",
     {"set", "0/1", "0", "1e40"},
     "«1e40» не является значением: число вне диапазона float32 (по модулю до 3,4028235e+38, "
     "отличное от 0 — от 1e-45)"},
    {"set too small for a float", {"set", "0/1", "0", "-1e-50"}, "число вне диапазона float32"},
    {"set of no number", {"set", "0/1", "0", "12,5x"}, "ожидается число вида 12,5"},
    {"apply to an object past the last",
     {"apply", R"([{"address": "0/4", "slot": 0, "text": "1"}])"},
     "0/4: объекта 4 нет: в части 0 всего объектов: 2"},
};

class Messages : public ::testing::TestWithParam<MessageCase> {};

TEST_P(Messages, SayWhyTheInputIsRefused) {
  const MessageCase& c = GetParam();
  const CacheOnDisk f;
  std::vector<std::string> arguments = {c.arguments[0], f.path};
  if (c.arguments[0] == "apply") {
    arguments.push_back(f.edits(c.arguments[1]));
  } else {
    arguments.insert(arguments.end(), c.arguments.begin() + 1, c.arguments.end());
  }
  const CliResult result = runCli(arguments);
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Messages, ::testing::ValuesIn(kMessages), CaseName());

}  // namespace
}  // namespace zelmora::test
