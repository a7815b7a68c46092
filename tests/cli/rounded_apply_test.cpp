// apply on edits that only round the file's values: an export a spreadsheet saved with 6
// significant digits is refused with the count and the way out, kept or written when told;
// rounding on purpose stays possible; --columns applies only the named columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/rounded_table.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The export of path, with options.
std::string exported(const std::string& path, const std::vector<std::string>& options) {
  std::vector<std::string> arguments = {"export", path};
  // The options go behind the path; with none given this is the plain CSV export. A failed export
  // is recorded by the EXPECT, and whatever was printed is still returned.
  arguments.insert(arguments.end(), options.begin(), options.end());
  const CliResult result = runCli(arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.out;
}

// cell (counted from 0) of line (the header is 0) of a CSV replaced by text.
std::string withCell(std::string table, int line, int cell, const std::string& text,
                     char separator) {
  std::size_t at = 0;
  for (int l = 0; l < line; ++l) {
    at = table.find("\r\n", at) + 2;
  }
  for (int c = 0; c < cell; ++c) {
    at = table.find(separator, at) + 1;
  }
  // Stopping at either the separator or the CR lets the last cell of a line be replaced as well.
  const std::size_t end = table.find_first_of(std::string(1, separator) + "\r", at);
  return table.replace(at, end - at, text);
}

// separator and decimalComma must describe what exportOptions produce: --ru gives semicolons and
// decimal commas. A mismatch would cut the table in the wrong places.
struct StyleCase {
  std::string what;
  std::vector<std::string> exportOptions;
  char separator;
  bool decimalComma;
};

class SpreadsheetSave : public ::testing::TestWithParam<StyleCase> {};

// Two parts of three objects whose values need more digits than the spreadsheet keeps; the
// export saved with 6 digits, and x of 0/0 really edited.
TEST_P(SpreadsheetSave, IsRefusedUnlessTheRoundedCellsAreKeptOrWritten) {
  const StyleCase& style = GetParam();
  const TempDir folder;
  const CacheBuilder builder = longValues(2, 3);
  const std::string bytes = builder.bytes();
  const std::string path = folder.write("cache.bin", bytes);
  SavedTable saved =
      savedWithDigits(exported(path, style.exportOptions), 3, style.separator, style.decimalComma);
  const std::string edits = folder.write(
      "edits.csv", withCell(saved.text, 1, 3, style.decimalComma ? "7,5" : "7.5", style.separator));
  // x of 0/0 was among the cells changed by the save, but it now holds a real edit, so one fewer
  // only rounds.
  const int rounded = saved.changedCells - 1;
  const std::string summary =
      "ячеек, которые лишь округляют значение файла: " + std::to_string(rounded) +
      " (первые 5 выше); --rounded keep оставит в них значения файла, "
      "--rounded write запишет их как в правках";

  // A dry run must refuse in the same way as a real one, with the same status, messages and
  // untouched file.
  for (const std::vector<std::string>& dryRun :
       std::vector<std::vector<std::string>>{{}, {"--dry-run"}}) {
    std::vector<std::string> arguments = {"apply", path, edits};
    arguments.insert(arguments.end(), dryRun.begin(), dryRun.end());
    const CliResult refused = runCli(arguments);
    EXPECT_EQ(refused.status, 2) << refused.out;
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(contains(refused.err, "zelmora-cli: строка 2: 0/0: y (слот 1): «246"))
        << refused.err;
    EXPECT_TRUE(contains(refused.err, summary)) << refused.err;
    EXPECT_TRUE(contains(refused.err, "пакет правок отклонён (лишь округляющих ячеек: " +
                                          std::to_string(rounded) + "), ничего не записано"))
        << refused.err;
    EXPECT_EQ(readWholeFile(path), bytes);
  }

  const CliResult kept = runCli({"apply", path, edits, "--rounded", "keep"});
  EXPECT_EQ(kept.status, 0) << kept.err;
  EXPECT_EQ(kept.out, "Записано значений: 1\n");
  // With keep, the file may differ from the original in the 4 bytes of this x alone; the rounded
  // cells must leave their values bit for bit.
  std::string withEdit = bytes;
  withEdit.replace(static_cast<std::size_t>(builder.objectValueOffset(0, 0)), 4, floatBytes(7.5f));
  EXPECT_EQ(readWholeFile(path), withEdit);

  // On the file as exported again: the rows' records changed with the edit kept above.
  folder.write("cache.bin", bytes);
  const CliResult written = runCli({"apply", path, edits, "--rounded", "write"});
  EXPECT_EQ(written.status, 0) << written.err;
  // Now the rounded cells and the real edit are all written, hence one more than rounded.
  EXPECT_EQ(written.out, "Записано значений: " + std::to_string(rounded + 1) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Styles, SpreadsheetSave,
                         ::testing::Values(StyleCase{"decimal point", {}, ',', false},
                                           StyleCase{"decimal comma", {"--ru"}, ';', true}),
                         CaseName{});

// One object "Hut" whose x holds 120.4 and whose other slots hold 0.
struct Hut {
  // Holds everything a test needs to compare before and after: bytes is the file as first written,
  // and xOffset is where the hut's x starts in it. Each test makes its own, so edits applied in
  // one never reach another.
  TempDir folder;
  std::string bytes;
  std::string path;
  std::int32_t xOffset = 0;

  Hut() {
    PartSpec part{.name = "village"};
    ObjectSpec hut{.name = "Hut"};
    hut.values[0] = 120.4f;
    part.objects.push_back(hut);
    CacheBuilder builder;
    builder.part(part);
    bytes = builder.bytes();
    path = folder.write("cache.bin", bytes);
    xOffset = builder.objectValueOffset(0, 0);
  }
  // The export with x and y of the hut given as texts.
  [[nodiscard]] std::string edits(const std::string& x, const std::string& y = "0") const {
    // The table is exported from the file itself and only two cells are replaced, so the other
    // cells agree with the file and change nothing. The default "0" for y is the value it already
    // has. Each call writes the same edits.csv, so a second call replaces the first one's edits.
    const std::string table = withCell(withCell(exported(path, {}), 1, 3, x, ','), 1, 4, y, ',');
    return folder.write("edits.csv", table);
  }
  // Gives the bytes the file must have after an apply: the original with x and, 4 bytes on, y
  // replaced. With y left at 0 those bytes stay as they were, so only x differs.
  [[nodiscard]] std::string with(float x, float y = 0) const {
    std::string changed = bytes;
    changed.replace(static_cast<std::size_t>(xOffset), 4, floatBytes(x));
    changed.replace(static_cast<std::size_t>(xOffset + 4), 4, floatBytes(y));
    return changed;
  }
};

// rounds tells whether text is just the file's 120.4 with fewer digits; such a text needs
// --rounded to get through. written is the float expected in the file at the end.
struct SnapCase {
  std::string what;
  std::string text;
  bool rounds;
  float written;
};

class SnappedValue : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnappedValue, IsWrittenWhenTheUserSaysSo) {
  const SnapCase& c = GetParam();
  const Hut hut;
  const std::string edits = hut.edits(c.text);
  // A rounding text is first tried without the option and must be refused with the file untouched.
  // That lets the same edits file be applied again below, with --rounded write.
  if (c.rounds) {
    const CliResult refused = runCli({"apply", hut.path, edits});
    EXPECT_EQ(refused.status, 2);
    EXPECT_TRUE(contains(refused.err, "zelmora-cli: строка 2: 0/0: x (слот 0): «" + c.text +
                                          "» лишь округляет значение файла 120,4\n"))
        << refused.err;
    // With a single cell the message says only that it is above, without the "first 5" wording
    // used for longer lists.
    EXPECT_TRUE(contains(refused.err,
                         "(выше); --rounded keep оставит в них значения файла, "
                         "--rounded write запишет их как в правках"))
        << refused.err;
    EXPECT_EQ(readWholeFile(hut.path), hut.bytes);
  }
  const CliResult written =
      runCli(c.rounds ? std::vector<std::string>{"apply", hut.path, edits, "--rounded", "write"}
                      : std::vector<std::string>{"apply", hut.path, edits});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "Записано значений: 1\n");
  EXPECT_EQ(readWholeFile(hut.path), hut.with(c.written));
}

// 120.4 cut to the digits of the text decides the case. To three digits it is 120, and to two it
// is 1.2E+02, so both only round. To three digits it is not 121, and to four it stays 120.4 and
// not 125.5, so those two are real edits and need no option.
INSTANTIATE_TEST_SUITE_P(Texts, SnappedValue,
                         ::testing::Values(SnapCase{"snapped", "120", true, 120.0f},
                                           SnapCase{"snapped in exponent form", "1.2E+02", true,
                                                    120.0f},
                                           SnapCase{"another whole number", "121", false, 121.0f},
                                           SnapCase{"as many digits", "125.5", false, 125.5f}),
                         CaseName{});

TEST(RoundedEdits, JsonTextsAndValuesRoundAndBitsNever) {
  const Hut hut;
  const std::string rounding =
      hut.folder.write("text.json", R"([{"address": "0/0", "slot": 0, "text": "120"}])");
  const CliResult refused = runCli({"apply", hut.path, rounding, "--json"});
  EXPECT_EQ(refused.status, 2);
  const nlohmann::json document = refused.json();
  EXPECT_EQ(document["error"]["kind"], "refused");
  // Rounded cells are reported apart from problems: the list of problems is empty although the
  // batch is refused.
  EXPECT_EQ(document["problems"], nlohmann::json::array());
  EXPECT_EQ(document["rounded"]["count"], 1);
  EXPECT_EQ(document["rounded"]["first"],
            nlohmann::json::array(
                {"элемент 1: 0/0: x (слот 0): «120» лишь округляет значение файла 120,4"}));
  EXPECT_EQ(readWholeFile(hut.path), hut.bytes);

  // An export's JSON whose value a script rounded, its bits and text left as they were.
  std::string exportJson = exported(hut.path, {"--format", "json"});
  const std::string value = R"("value":120.4)";
  // Has to be an ASSERT: if the text were not found, the replace below would throw on the position
  // npos instead of showing the export.
  ASSERT_NE(exportJson.find(value), std::string::npos) << exportJson;
  // Only "value" changes, so it now disagrees with the bits and text beside it. The refusal
  // expected below quotes 120, which shows that the changed member is the one taken as the edit.
  exportJson.replace(exportJson.find(value), value.size(), R"("value":120)");
  const CliResult script = runCli({"apply", hut.path, hut.folder.write("export.json", exportJson)});
  EXPECT_EQ(script.status, 2);
  EXPECT_TRUE(contains(script.err,
                       "zelmora-cli: элемент 1: 0/0: x (слот 0): «120» лишь "
                       "округляет значение файла 120,4\n"))
      << script.err;
  EXPECT_EQ(readWholeFile(hut.path), hut.bytes);

  // 42f00000 is exactly 120.0, the same number that was refused as text. Given as bits it states
  // the full value, so it is written without --rounded.
  const std::string bits =
      hut.folder.write("bits.json", R"([{"address": "0/0", "slot": 0, "bits": "42f00000"}])");
  const CliResult written = runCli({"apply", hut.path, bits});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(readWholeFile(hut.path), hut.with(120.0f));
}

TEST(RoundedEdits, OnlyTheNamedColumnsAreApplied) {
  // The column is given by name, by slot number, and in a list with columns that have no edits.
  // The count stays 1 in each case, because z and rot0 hold what the file holds.
  for (const std::string columns : {"y", "1", "y,z,rot0"}) {
    const Hut hut;
    // x only rounds, y is a real edit.
    const CliResult result =
        runCli({"apply", hut.path, hut.edits("120", "3.5"), "--columns", columns});
    // Success shows that x was left out before the rounding check: its "120" would otherwise have
    // had the batch refused. The file keeps 120.4 there.
    EXPECT_EQ(result.status, 0) << columns << ": " << result.err;
    EXPECT_EQ(result.out, "Записано значений: 1\n") << columns;
    EXPECT_EQ(readWholeFile(hut.path), hut.with(120.4f, 3.5f)) << columns;
  }
}

struct WrongOption {
  std::string what;
  std::vector<std::string> option;
  std::string message;
};

class WrongRoundingOption : public ::testing::TestWithParam<WrongOption> {};

TEST_P(WrongRoundingOption, IsAUsageError) {
  const Hut hut;
  // These edits would be refused for their rounded x anyway, also with status 2. So the status
  // alone proves little, and the message and the help line below show that the option was what
  // failed.
  std::vector<std::string> arguments = {"apply", hut.path, hut.edits("120", "3.5")};
  arguments.insert(arguments.end(), GetParam().option.begin(), GetParam().option.end());
  const CliResult result = runCli(arguments);
  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(contains(result.err, "zelmora-cli: " + GetParam().message)) << result.err;
  EXPECT_TRUE(contains(result.err, "Справка: zelmora-cli apply --help\n")) << result.err;
  EXPECT_EQ(readWholeFile(hut.path), hut.bytes);
}

// Slots run from 0 to 18, so 19 is the first number past the end. "x," splits into "x" and an
// empty name, and the empty one is an error rather than being skipped. In "y,height" the valid
// first name doesn't save the list.
INSTANTIATE_TEST_SUITE_P(
    Options, WrongRoundingOption,
    ::testing::Values(
        WrongOption{"unknown column",
                    {"--columns", "y,height"},
                    "--columns: «height» не столбец; столбцы пишутся через запятую именами из "
                    "заголовка export (x, y, z, rot0 … size2_2 у объектов, v1..v19 у частей) или "
                    "номерами слотов"},
        WrongOption{"slot past every record",
                    {"--columns", "19"},
                    "--columns: слот 19 не существует: слоты части 0..18"},
        WrongOption{"empty column", {"--columns", "x,"}, "--columns: «» не столбец"},
        WrongOption{"unknown choice",
                    {"--rounded", "round"},
                    "--rounded: ожидается keep или write, получено «round»"}),
    CaseName{});

}  // namespace
}  // namespace zelmora::test
