// apply's engine on an export that a spreadsheet saved with 6 significant digits and one real
// edit: the cells that only round refuse the batch unless they are kept or written, and
// --columns leaves the other columns out of the edits.
#include <gtest/gtest.h>

#include <bit>
#include <sstream>
#include <string>
#include <vector>

#include "batch/apply/apply_batch.h"
#include "batch/export/table_export.h"
#include "batch/input_error.h"
#include "tests/batch/memory_undo.h"
#include "tests/support/case_name.h"
#include "tests/support/exported_table.h"
#include "tests/support/rounded_table.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

class NoFailures : public ExportListener {
 public:
  void failedPart(std::int32_t k, const CacheError& error) override {
    ADD_FAILURE() << "part " << k << ": " << error.what();
  }
};

class Changes : public ApplyListener {
 public:
  void change(const BatchChange& change) override {
    changes.push_back(addressText(change.address) + " " + std::to_string(change.slot));
  }
  void notApplied(const std::string& line) override { ADD_FAILURE() << line; }

  std::vector<std::string> changes;
};

// The real edit: x of 0/0, the first cell after part, object and name.
constexpr float kEdited = 7.5f;

// Two parts of three objects whose values need more digits than the spreadsheet keeps.
struct SavedExport {
  TempDir folder;
  CacheBuilder builder = longValues(2, 3);
  std::string bytes = builder.bytes();
  std::string path = folder.write("cache.bin", bytes);

  // The objects table in style, every value cell saved with 6 digits and x of 0/0 set to 7.5.
  [[nodiscard]] SavedTable saved(CsvStyle style) const {
    std::ostringstream out;
    NoFailures listener;
    exportTable(path, FileSystem::system(), {.style = style}, out, listener);
    SavedTable table = savedWithDigits(out.str(), 3, style.separator, style.decimalComma);
    const std::size_t row = table.text.find("\r\n") + 2;
    const std::size_t x = row + std::string("0,0,object 0,").size();
    const std::size_t end = table.text.find(style.separator, x);
    const std::string real = style.decimalComma ? "7,5" : "7.5";
    table.text.replace(x, end - x, real);
    --table.changedCells;
    return table;
  }
  [[nodiscard]] std::int64_t apply(const std::string& edits, const ApplyOptions& options,
                                   Changes& changes) const {
    std::istringstream in(edits);
    return ApplyBatch(path, FileSystem::system()).run(in, options, changes);
  }
  [[nodiscard]] std::string withEdit() const {
    std::string changed = bytes;
    changed.replace(static_cast<std::size_t>(builder.objectValueOffset(0, 0)), 4,
                    floatBytes(kEdited));
    return changed;
  }
};

struct StyleCase {
  std::string what;
  CsvStyle style;
};

class SavedWithSixDigits : public ::testing::TestWithParam<StyleCase> {};

TEST_P(SavedWithSixDigits, RefusesTheBatchAndCountsTheCellsThatOnlyRound) {
  const SavedExport f;
  const SavedTable table = f.saved(GetParam().style);
  // The fixture has cells in exponent form, as spreadsheets write them.
  ASSERT_NE(table.text.find("E+14"), std::string::npos);
  ASSERT_NE(table.text.find("E-07"), std::string::npos);
  ASSERT_GT(table.changedCells, 20);
  for (const bool dryRun : {false, true}) {
    MemoryUndo undo;
    Changes changes;
    try {
      static_cast<void>(f.apply(table.text, {.dryRun = dryRun, .undo = &undo}, changes));
      ADD_FAILURE() << "the batch was taken, dry run " << dryRun;
    } catch (const BatchRejected& rejected) {
      EXPECT_EQ(std::string(rejected.what()), "пакет правок отклонён (лишь округляющих ячеек: " +
                                                  std::to_string(table.changedCells) +
                                                  "), ничего не записано");
      EXPECT_EQ(rejected.problemCount(), 0);
      const RoundedList& rounded = rejected.rounded();
      EXPECT_EQ(rounded.count(), table.changedCells);
      ASSERT_EQ(rounded.shown().size(), RoundedList::kShown);
      // y of 0/0 holds 1.2345678 × 2 × 100; its cell is quoted as the table spells it.
      const std::string y = GetParam().style.decimalComma ? "246,914" : "246.914";
      EXPECT_EQ(rounded.shown()[0],
                "строка 2: 0/0: y (слот 1): «" + y + "» лишь округляет значение файла 246,91356")
          << "dry run " << dryRun;
    }
    EXPECT_EQ(readWholeFile(f.path), f.bytes);
    EXPECT_FALSE(undo.finished);
  }
}

TEST_P(SavedWithSixDigits, KeepsTheFilesValuesOrWritesTheRoundedOnes) {
  const SavedExport f;
  const SavedTable table = f.saved(GetParam().style);
  Changes changes;
  EXPECT_EQ(f.apply(table.text, {.rounded = RoundedCells::Keep}, changes), 1);
  EXPECT_EQ(changes.changes, std::vector<std::string>{"0/0 0"});
  EXPECT_EQ(readWholeFile(f.path), f.withEdit());

  // On the file as exported again: the rows' records changed with the edit kept above.
  f.folder.write("cache.bin", f.bytes);
  EXPECT_EQ(f.apply(table.text, {.rounded = RoundedCells::Write}, changes), table.changedCells + 1);
  // Checked by name only, the table now holds the file's values: the rounded ones are written.
  EXPECT_EQ(f.apply(withoutDigests(table.text), {}, changes), 0);
}

INSTANTIATE_TEST_SUITE_P(Styles, SavedWithSixDigits,
                         ::testing::Values(StyleCase{"decimal point", kPointStyle},
                                           StyleCase{"decimal comma", kRussianStyle}),
                         CaseName{});

TEST(ChosenColumns, OnlyTheirCellsAreEdits) {
  for (const std::string_view x : {"x", "0"}) {
    const SavedExport f;
    const std::string table = f.saved(kPointStyle).text;
    const ColumnChoice columns = ColumnChoice::parse(x, "--columns");
    Changes changes;
    try {
      static_cast<void>(f.apply(table, {.columns = columns}, changes));
      ADD_FAILURE() << "the batch was taken, --columns " << x;
    } catch (const BatchRejected& rejected) {
      // x of the five other objects; no cell of another column.
      EXPECT_EQ(rejected.rounded().count(), 5) << x;
    }
    Changes kept;
    EXPECT_EQ(f.apply(table, {.rounded = RoundedCells::Keep, .columns = columns}, kept), 1);
    EXPECT_EQ(kept.changes, std::vector<std::string>{"0/0 0"}) << x;
    EXPECT_EQ(readWholeFile(f.path), f.withEdit()) << x;
  }
  const SavedExport f;
  Changes changes;
  EXPECT_EQ(f.apply(f.saved(kPointStyle).text,
                    {.columns = ColumnChoice::parse("separator", "--columns")}, changes),
            0);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

TEST(ChosenColumns, TheRowsStillNameTheirRecords) {
  const SavedExport f;
  std::string table = f.saved(kPointStyle).text;
  const std::string name = "0,1,object 1,";
  table.replace(table.find(name), name.size(), "0,1,object 9,");
  Changes changes;
  try {
    static_cast<void>(f.apply(table, {.columns = ColumnChoice::parse("x", "--columns")}, changes));
    FAIL() << "the batch was taken";
  } catch (const BatchRejected& rejected) {
    std::vector<std::string> problems;
    rejected.forEachProblem([&](const std::string& line) { problems.push_back(line); });
    EXPECT_EQ(problems, std::vector<std::string>{
                            "строка 3: 0/1: имя «object 9» не совпадает с именем в файле "
                            "«object 1»"});
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

TEST(ChosenColumns, AreNamedAsTheHeaderNamesThemOrByNumber) {
  const ColumnChoice choice = ColumnChoice::parse("rot1,v19,2", "--columns");
  EXPECT_TRUE(choice.takes(ValueBlockKind::Object, 4));
  EXPECT_FALSE(choice.takes(ValueBlockKind::Part, 4));
  EXPECT_TRUE(choice.takes(ValueBlockKind::Part, 18));
  EXPECT_TRUE(choice.takes(ValueBlockKind::Part, 2));
  EXPECT_TRUE(choice.takes(ValueBlockKind::Object, 2));
  EXPECT_FALSE(choice.takes(ValueBlockKind::Object, 0));
  for (const std::string_view wrong : {"", "x,", "X", "v20", "19", "x y"}) {
    EXPECT_THROW(static_cast<void>(ColumnChoice::parse(wrong, "--columns")), InputError)
        << "«" << wrong << "»";
  }
}

}  // namespace
}  // namespace zelmora::test
