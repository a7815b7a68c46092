// apply: every refusal refuses the whole batch and writes nothing; accepted batches change
// exactly the slots whose bits differ, in each form of EDITS; a killed apply leaves the file
// as before or as after.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <chrono>
#include <functional>
#include <thread>

#include "model/cache_error.h"
#include "model/file_system.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_on_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/exported_table.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

const std::string kHeader =
    "part,object,name,x,y,z,rot0,rot1,rot2,rot3,size0,size1,size2,separator,size2_0,size2_1,"
    "size2_2\r\n";

// Starts zelmora-cli with stdin from inputPath and stdout, stderr into the folder.
pid_t startCli(const std::vector<std::string>& arguments, const std::string& inputPath,
               const TempDir& folder) {
  // argv will hold raw pointers into these strings, so words must be complete before the first
  // pointer is taken: a later insert could move the strings and leave the pointers dangling.
  std::vector<std::string> words = {ZELMORA_CLI};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) {
    argv.push_back(word.data());
  }
  // posix_spawn finds the end of the argument list by this null pointer.
  argv.push_back(nullptr);
  const std::string outPath = (folder.path() / "stdout").string();
  const std::string errPath = (folder.path() / "stderr").string();
  // The child opens its own descriptors 0, 1 and 2, so the test process keeps its streams. With
  // plain files there is no pipe to drain, and a child with much output cannot block on a parent
  // that only waits.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, inputPath.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, 0 on success. On success the caller owns the
  // child and must call waitpid on the pid, or it stays a zombie.
  const int spawned = posix_spawn(&pid, ZELMORA_CLI, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " ZELMORA_CLI);
  }
  return pid;
}

// Waits for the child to end before reading its output, so both files are complete. The result is
// built before folder is destroyed, which is why the files can still be read in the return
// statement.
CliResult runCliWithInput(const std::vector<std::string>& arguments, const std::string& input) {
  const TempDir folder;
  const std::string inputPath = folder.write("stdin", input);
  const pid_t pid = startCli(arguments, inputPath, folder);
  int wait = 0;
  waitpid(pid, &wait, 0);
  // A child ended by a signal has no exit code; -1 keeps it apart from every status a tool can
  // return.
  return {WIFEXITED(wait) ? WEXITSTATUS(wait) : -1,
          readWholeFile((folder.path() / "stdout").string()),
          readWholeFile((folder.path() / "stderr").string())};
}

// The small cache on disk plus its export as text. The export is taken from the file as it stands
// at the call, so a test that has already applied edits would get the new values.
struct Files : CacheOnDisk {
  [[nodiscard]] std::string exported(const std::vector<std::string>& options = {}) const {
    std::vector<std::string> arguments = {"export", path};
    arguments.insert(arguments.end(), options.begin(), options.end());
    const CliResult result = runCli(arguments);
    // EXPECT and not ASSERT, because ASSERT returns without a value and compiles only in a
    // function returning void.
    EXPECT_EQ(result.status, 0) << result.err;
    return result.out;
  }
};

TEST(Apply, TheUnchangedExportWritesNothingInEveryForm) {
  const Files f;
  // One cache serves all five forms, which works because each round checks that the file still has
  // its first bytes.
  for (const auto& options : std::vector<std::vector<std::string>>{{},
                                                                   {"--ru"},
                                                                   {"--format", "json"},
                                                                   {"--table", "parts"},
                                                                   {"--table", "parts", "--ru"}}) {
    const CliResult result = runCli({"apply", f.path, f.edits(f.exported(options))});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_NE(result.out.find("Нечего менять"), std::string::npos) << result.out;
    EXPECT_EQ(readWholeFile(f.path), f.bytes);
  }
}

struct OneCell {
  std::string what;
  std::vector<std::string> exportOptions;
  int line;
  int cell;
  std::string text;
  char separator;
  std::function<std::int32_t(const CacheBuilder&)> offset;
  float value;
};

// How cell and offset agree: size2_2 is cell 16, slot 16 - 3 = 13, so 13 * 4 = 52 bytes in; rot0
// is cell 6, slot 3, 12 bytes in. A part row has only two cells before its values, so v19 in cell
// 20 is slot 18, 72 bytes in.
const std::vector<OneCell> kOneCells = {
    {"object x",
     {},
     4,
     3,
     "12.5",
     ',',
     [](const CacheBuilder& b) { return b.objectValueOffset(1, 1); },
     12.5f},
    {"object size2_2 russian",
     {"--ru"},
     1,
     16,
     "-0,25",
     ';',
     [](const CacheBuilder& b) { return b.objectValueOffset(0, 0) + 52; },
     -0.25f},
    {"object rot0 exponent",
     {},
     2,
     6,
     "1e-3",
     ',',
     [](const CacheBuilder& b) { return b.objectValueOffset(0, 1) + 12; },
     1e-3f},
    {"part v19",
     {"--table", "parts"},
     2,
     20,
     "-Inf",
     ',',
     [](const CacheBuilder& b) { return b.partValueOffset(1) + 72; },
     -std::numeric_limits<float>::infinity()},
};

class ApplyOneCell : public ::testing::TestWithParam<OneCell> {};

// Comparing the whole file, not only the slot, also shows a stray write anywhere else. The
// expected image is the old bytes with one float replaced.
TEST_P(ApplyOneCell, ChangesExactlyThatSlotsFourBytes) {
  const OneCell& c = GetParam();
  const Files f;
  const std::string edits =
      editedExport(f.exported(c.exportOptions), c.line, c.cell, c.text, c.separator);
  const CliResult result = runCli({"apply", f.path, f.edits(edits)});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(f.path), f.with(c.offset(f.builder), c.value));
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyOneCell, ::testing::ValuesIn(kOneCells), CaseName());

// A batch that must be refused, and a fragment its message must contain. The function gets the
// export's text and returns the text given to apply; the cases that return a JSON list ignore the
// argument.
struct Refusal {
  std::string what;
  // The edits, made from the unedited export.
  std::function<std::string(const std::string&)> edits;
  std::string message;
};

// Cases that add a row append to the text, which ends in a line end. The row for object 7 ends in
// a comma, so it has an empty 18th cell after the 17 named in kHeader. The repeated row case
// appends everything after the header line, so each object appears twice.
const std::vector<Refusal> kRefusals = {
    {"unknown object",
     [](const std::string& e) { return e + "0,7,object 7,1,1,1,1,1,1,1,1,1,1,1,1,1,1,\r\n"; },
     "объекта 7 нет"},
    {"unknown part", [](const std::string& e) { return editedExport(e, 1, 0, "5"); },
     "части 5 нет"},
    {"signed index", [](const std::string& e) { return editedExport(e, 1, 0, "+0"); },
     "адрес: «+0/0» не адрес"},
    {"blank index", [](const std::string& e) { return editedExport(e, 1, 1, " 1"); },
     "адрес: «0/ 1» не адрес"},
    {"changed name", [](const std::string& e) { return editedExport(e, 2, 2, "object 9"); },
     "не совпадает с именем в файле"},
    {"text that does not convert",
     [](const std::string& e) { return editedExport(e, 2, 4, "1.5.5"); }, "не является значением"},
    {"changed separator", [](const std::string& e) { return editedExport(e, 3, 13, "99"); },
     "разделитель"},
    {"repeated row", [](const std::string& e) { return e + e.substr(e.find("\r\n") + 2); },
     "задан ещё раз"},
    {"repeated slot in a list",
     [](const std::string&) {
       // The same slot is given once as text and once as bits: it counts as repeated by its
       // address and slot, however the value is spelled.
       return R"([{"address": "0/0", "slot": 1, "text": "5"}, {"address": "0/0", "slot": 1, "bits": "00000000"}])";
     },
     "задан ещё раз"},
    {"slot past the last",
     [](const std::string&) { return R"([{"address": "1", "slot": 19, "text": "5"}])"; },
     "не существует"},
    {"bits of seven digits",
     [](const std::string&) { return R"([{"address": "1", "slot": 0, "bits": "3fc0000"}])"; },
     "не 8 шестнадцатеричных цифр"},
    {"wrong cell count", [](const std::string& e) { return e + "0,0,object 0\r\n"; }, "ячеек"},
};

class ApplyRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(ApplyRefuses, TheWholeBatchWithExit2AndWritesNothing) {
  const Refusal& c = GetParam();
  const Files f;
  // A valid change of another row rides along, so a partly written batch would show.
  const std::string edits = c.edits(editedExport(f.exported(), 1, 3, "77"));
  // The undo file is asked for so that the test can see a refusal does not create one.
  const std::string undo = (f.folder.path() / "undo.json").string();
  const CliResult result = runCli({"apply", f.path, f.edits(edits), "--undo", undo});
  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("ничего не записано"), std::string::npos) << result.err;
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_FALSE(std::filesystem::exists(undo));
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyRefuses, ::testing::ValuesIn(kRefusals), CaseName());

TEST(Apply, ARefusalListsEveryProblemInTextAndJson) {
  const Files f;
  const std::string edits = editedExport(editedExport(f.exported(), 1, 2, "renamed"), 3, 5, "oops");
  const CliResult text = runCli({"apply", f.path, f.edits(edits)});
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.err.find("строка 2: 0/0: имя «renamed»"), std::string::npos) << text.err;
  EXPECT_NE(text.err.find("строка 4: 1/0: z (слот 2): «oops» не является значением"),
            std::string::npos)
      << text.err;
  // The same edits again: the first refusal wrote nothing, so both runs must find the same two
  // problems.
  const CliResult json = runCli({"apply", "--json", f.path, f.edits(edits)});
  EXPECT_EQ(json.status, 2);
  EXPECT_EQ(json.json()["error"]["kind"], "refused");
  EXPECT_EQ(json.json()["problems"].size(), 2u);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

// An export of many blocks of input: the first parts' names plain, the others' quoted with
// a doubled quote and a comma inside, so blocks are cut both ways.
struct ManyRows {
  // 60 parts of 100 objects make 6000 rows. With the header as row 1, object k/j is row 2 + k *
  // 100 + j, so the last, 59/99, is row 6001 and anything appended is row 6002.
  static constexpr int kParts = 60;
  static constexpr int kObjects = 100;
  TempDir folder;
  std::string bytes;
  std::string path;

  // Each object's x is its running number, k * 100 + j, at most 5999. Floats hold such integers
  // exactly, so the value and the value plus one both export as plain integers.
  ManyRows() {
    CacheBuilder builder;
    for (int k = 0; k < kParts; ++k) {
      PartSpec part{.name = "part " + std::to_string(k)};
      for (int j = 0; j < kObjects; ++j) {
        ObjectSpec object{.name = name(k, j)};
        object.values[0] = static_cast<float>(k * kObjects + j);
        part.objects.push_back(object);
      }
      builder.part(part);
    }
    bytes = builder.bytes();
    path = folder.write("cache.bin", bytes);
  }
  // The raw name as the cache stores it, without CSV quoting. The trailing k is the letter, not
  // the part number: object 5 of part 30 is named o "5", k.
  static std::string name(int k, int j) {
    return k < kParts / 2 ? "o " + std::to_string(j) : "o \"" + std::to_string(j) + "\", " + "k";
  }
  // The export's table with every X raised by one, and the name cell of rows changed by rename.
  static std::string raisedX(const std::function<std::string(int, int)>& nameCell = {}) {
    // Built by hand and not from an export, so it also serves as the expected text of the export
    // after apply. It has no digest column, which is why that comparison strips the digests first.
    std::string table = kHeader;
    for (int k = 0; k < kParts; ++k) {
      for (int j = 0; j < kObjects; ++j) {
        // nameCell returns the cell as it stands in the CSV, quotes included, or an empty string
        // to keep the object's own name. Text with a comma, quote or line end must come already
        // quoted, since nothing is escaped here.
        std::string cell = nameCell ? nameCell(k, j) : "";
        if (cell.empty()) {
          cell = k < kParts / 2 ? name(k, j) : "\"o \"\"" + std::to_string(j) + "\"\", k\"";
        }
        table += std::to_string(k) + "," + std::to_string(j) + "," + cell + "," +
                 std::to_string(k * kObjects + j + 1);
        // Slots 1 to 13 are written as 0; with x they make the 14 value cells after part, object
        // and name. Object 30/5 thus gets x 3006 and thirteen zeros.
        for (int slot = 1; slot < 14; ++slot) {
          table += ",0";
        }
        table += "\r\n";
      }
    }
    return table;
  }
};

TEST(Apply, AnExportOfManyBlocksIsReadRowByRow) {
  const ManyRows f;
  const std::string edits = ManyRows::raisedX();
  // Keeps the test meaningful: the text must exceed 4 * 65536 = 262144 bytes. Fewer or shorter
  // rows would stop it here instead of letting it pass on a small input.
  ASSERT_GT(edits.size(), 4u << 16);

  const CliResult result = runCli({"apply", f.path, f.folder.write("edits.csv", edits)});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "Записано значений: 6000\n");
  // A fresh export must equal the edits text, which checks all 6000 values and the quoting of the
  // names at once.
  EXPECT_EQ(withoutDigests(runCli({"export", f.path}).out), edits);
}

// A quoted name holding a line break and a doubled quote, in row 0/1 and in every row of the
// second half, so that block ends fall among them: each is still one row, and every problem of
// every block is listed, in input order, by its row.
TEST(Apply, ProblemsInEveryBlockRefuseTheBatchInInputOrder) {
  const ManyRows f;
  // The name cell spans two lines but is one record, so it must not shift the numbering: part 30
  // still starts at row 2 + 30 * 100 = 3002. The changed names refuse the batch, although the
  // other rows hold valid changes of x.
  const std::string edits = ManyRows::raisedX([](int k, int j) -> std::string {
    return (k == 0 && j == 1) || k >= ManyRows::kParts / 2 ? "\"a\r\nb\"\"c\"" : "";
  });

  const CliResult result = runCli({"apply", f.path, f.folder.write("edits.csv", edits)});

  EXPECT_EQ(result.status, 2);
  const std::string problem = "не совпадает с именем в файле";
  std::vector<std::string> rows = {"строка 3: 0/1: имя «a"};
  for (int k = ManyRows::kParts / 2; k < ManyRows::kParts; ++k) {
    for (int j = 0; j < ManyRows::kObjects; ++j) {
      rows.push_back("строка " + std::to_string(2 + k * ManyRows::kObjects + j) + ": " +
                     std::to_string(k) + "/" + std::to_string(j) + ": имя «a");
    }
  }
  std::size_t at = 0;
  for (const std::string& row : rows) {
    // Each search starts where the previous row was found, so a row listed out of input order is
    // not found and the test fails.
    at = result.err.find(row, at);
    ASSERT_NE(at, std::string::npos) << row << "\n" << result.err.substr(0, 2000);
  }
  std::size_t count = 0;
  for (std::size_t p = 0; (p = result.err.find(problem, p)) != std::string::npos; ++p) {
    ++count;
  }
  // One problem for 0/1 and 30 * 100 for the second half, 3001 in all. An equal count shows that
  // no row is reported twice and no correct name is reported.
  EXPECT_EQ(count, rows.size());
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

// The real file system, whose opens after the first `allowed` fail, on whichever thread.
class OpensRunOut : public FileSystem {
 public:
  explicit OpensRunOut(int allowed) : m_allowed(allowed) {}
  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    // The counter is read and raised in one atomic step, so threads opening at once cannot share a
    // number. With m_allowed 2 the calls numbered 0 and 1 pass and each later one throws.
    if (m_opens++ >= m_allowed) {
      throw CacheError::cannotOpen(path, "открытий больше нет");
    }
    return FileSystem::system().open(path, mode);
  }

 private:
  const int m_allowed;
  std::atomic<int> m_opens{0};
};

// The open of the file takes two openings; every part read after them fails, and each row of
// the part says so, not only the first.
TEST(Apply, EveryRowOfAPartThatDoesNotReadTellsIt) {
  const Files f;
  std::string edits = f.exported();
  // Each of the four rows gets a new x, so each one depends on a part that cannot be read.
  for (int line = 1; line <= 4; ++line) {
    edits = editedExport(edits, line, 3, "7");
  }
  OpensRunOut files(2);

  // Run in this process, since the failing file system is an object that cannot be handed to a
  // spawned tool.
  const CliResult result = runCliHere({"apply", f.path, f.edits(edits)}, files);

  EXPECT_EQ(result.status, 2);
  for (const std::string row :
       {"строка 2: 0/0", "строка 3: 0/1", "строка 4: 1/0", "строка 5: 1/1"}) {
    EXPECT_NE(result.err.find(row + ": часть не читается"), std::string::npos) << result.err;
  }
  // A part that failed to read must not also be reported as lacking the object: its object count
  // is not known.
  EXPECT_EQ(result.err.find("нет: объектов"), std::string::npos) << result.err;
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

// Input that is no CSV, after many blocks of good rows: the batch stops there, named by its row.
TEST(Apply, MalformedCsvInALaterBlockIsRefusedByItsRow) {
  const ManyRows f;
  // Each tail follows 6000 good rows and so begins row 6002. The cases are a quote open to the end
  // of input, a character after a closing quote, and a cell of 1 << 21 = 2097152 digits. The
  // second tail has a correct-looking row after the bad one, and the message must still name the
  // bad one.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"0,0,\"o 0\r\n", "строка 6002 правок: кавычка не закрыта до конца ввода"},
      {"0,0,\"o 0\"x,1\r\n0,1,o 1\r\n",
       "строка 6002 правок: после закрывающей кавычки ожидается разделитель"},
      {"0,0," + std::string(1 << 21, '7') + "\r\n", "строка 6002 правок длиннее"},
  };
  for (const auto& [tail, message] : cases) {
    // The cases share one cache and overwrite one edits file; the byte check at the end of each
    // round guarantees the next starts from the same state.
    const std::string edits = f.folder.write("edits.csv", ManyRows::raisedX() + tail);
    const CliResult result = runCli({"apply", f.path, edits});
    EXPECT_EQ(result.status, 2) << message;
    EXPECT_NE(result.err.find(message), std::string::npos) << result.err;
    EXPECT_EQ(readWholeFile(f.path), f.bytes) << message;
  }
}

TEST(Apply, DryRunListsTheChangesAndWritesNothing) {
  const Files f;
  const std::string edits = f.edits(editedExport(f.exported(), 2, 3, "2.5"));
  const CliResult text = runCli({"apply", f.path, edits, "--dry-run"});
  ASSERT_EQ(text.status, 0) << text.err;
  // The fields are address, name, column with slot, old value and new value, parted by tabs. The
  // edit was typed 2.5 with a point but the listing shows 2,5 with a comma.
  EXPECT_NE(text.out.find("0/1\tobject 1\tx (слот 0)\t1\t2,5\n"), std::string::npos) << text.out;
  const CliResult json = runCli({"apply", f.path, edits, "--dry-run", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json change = json.json()["changes"][0];
  EXPECT_EQ(change["address"], "0/1");
  EXPECT_EQ(change["column"], "x");
  // 2.5 is 1.25 * 2^1: biased exponent 128 and fraction 0.25 give the bits 40200000.
  EXPECT_EQ(change["new"]["bits"], "40200000");
  EXPECT_EQ(json.json()["changes"].size(), 1u);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

TEST(Apply, TheUndoFileRestoresEveryChangedSlot) {
  const Files f;
  // Changes x of 0/0 and size2_2 of 1/1, the first and last cells of values in the table. The NaN
  // carries a payload and never equals itself, so only a comparison of bytes can judge the result.
  const std::string edits = editedExport(editedExport(f.exported(), 1, 3, "9"), 4, 16, "NaN(0x5)");
  const std::string undo = (f.folder.path() / "undo.json").string();
  const CliResult applied = runCli({"apply", f.path, f.edits(edits), "--undo", undo});
  ASSERT_EQ(applied.status, 0) << applied.err;
  // Without this check an apply that wrote nothing would pass the test, since there would be
  // nothing to undo.
  EXPECT_NE(readWholeFile(f.path), f.bytes);
  const CliResult undone = runCli({"apply", f.path, undo});
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

TEST(Apply, ReadsAJsonListFromStdin) {
  const Files f;
  // The dash makes apply read the edits from stdin. The list mixes an object slot given as text
  // with a decimal comma and a part slot given as bits; 7f800000 is positive infinity. Slots 2 and
  // 18 lie 8 and 72 bytes in.
  const CliResult result = runCliWithInput(
      {"apply", f.path, "-"},
      R"([{"address": "1/0", "slot": 2, "text": "-3,5"}, {"address": "0", "name": "part 0", "slot": 18, "bits": "7f800000"}])");
  ASSERT_EQ(result.status, 0) << result.err;
  std::string expected = f.with(f.builder.objectValueOffset(1, 0) + 8, -3.5f);
  expected.replace(static_cast<std::size_t>(f.builder.partValueOffset(0) + 72), 4,
                   bitsBytes(0x7f800000));
  EXPECT_EQ(readWholeFile(f.path), expected);
}

TEST(Apply, JsonExportRowsTakeTheSpellingThatWasEdited) {
  const Files f;
  nlohmann::json document = nlohmann::json::parse(f.exported({"--format", "json"}));
  // A JSON row spells each value several ways. Only one spelling is changed per slot, while the
  // others keep the old value; the changed one must win, whether it is the number or the text.
  document["rows"][1]["y"]["value"] = 6.25;
  document["rows"][2]["z"]["text"] = "-7,5";
  ASSERT_EQ(runCli({"apply", f.path, f.edits(document.dump())}).status, 0);
  std::string expected = f.with(f.builder.objectValueOffset(0, 1) + 4, 6.25f);
  expected.replace(static_cast<std::size_t>(f.builder.objectValueOffset(1, 0) + 8), 4,
                   floatBytes(-7.5f));
  EXPECT_EQ(readWholeFile(f.path), expected);
  // Now two spellings of one slot are changed and disagree: value says 1, the bits say 0. Neither
  // can be preferred, so the batch is refused.
  document["rows"][3]["x"]["value"] = 1;
  document["rows"][3]["x"]["bits"] = "00000000";
  const CliResult clash = runCli({"apply", f.path, f.edits(document.dump())});
  EXPECT_EQ(clash.status, 2);
  EXPECT_NE(clash.err.find("разные значения"), std::string::npos) << clash.err;
}

TEST(Apply, ADiffDocumentWritesItsChangedSlotsAndNamesWhatItLeaves) {
  const Files f;
  // Only the changed entry gives a value to write: slot 5 is rot2, 20 bytes in, and 3f000000 is
  // 0.5. The added and renamed entries are left alone and told on stderr with their counts, while
  // the empty removed list is not mentioned; the status is still 0.
  const std::string diff = R"({
    "changed": [{"old": {"address": "1/1", "name": "object 1"},
                 "new": {"address": "1/1", "name": "object 1"},
                 "slot": 5, "meaning": "rot2",
                 "oldValue": {"bits": "447a5400", "text": "1001,3125", "value": 1001.3125},
                 "newValue": {"bits": "3f000000", "text": "0,5", "value": 0.5},
                 "difference": 0.5}],
    "added": [{"new": {"address": "1/2", "name": "x"}}],
    "removed": [], "renamed": [{"old": {"address": "0/0"}}, {"old": {"address": "0/1"}}]})";
  const CliResult result = runCli({"apply", f.path, f.edits(diff)});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(readWholeFile(f.path), f.with(f.builder.objectValueOffset(1, 1) + 20, 0.5f));
  EXPECT_NE(result.err.find("«added»: 1"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("«renamed»: 2"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("«removed»"), std::string::npos) << result.err;
}

TEST(Apply, UsageAndFileErrors) {
  const Files f;
  const std::string edits = f.edits(f.exported());
  // Status 2 stands for a wrong call or edits that cannot be understood, status 1 for a file that
  // cannot be opened or created.
  const std::vector<std::pair<std::vector<std::string>, int>> cases = {
      {{"apply", f.path}, 2},
      {{"apply", f.path, f.edits("name,part\r\n")}, 2},
      {{"apply", f.path, f.edits("{\"rows\": [")}, 2},
      {{"apply", f.path, (f.folder.path() / "absent").string()}, 1},
      {{"apply", (f.folder.path() / "absent").string(), edits}, 1},
      {{"apply", f.path, edits, "--undo", "/nonexistent/undo.json"}, 1},
  };
  for (const auto& [arguments, status] : cases) {
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.status, status) << arguments.back() << ": " << result.err;
    EXPECT_NE(result.err.find("zelmora-cli: "), std::string::npos);
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

// Killed at any moment, apply leaves the file with its old bytes or with all the new ones.
TEST(Apply, AKilledApplyLeavesTheFileAsBeforeOrAsAfter) {
  const TempDir folder;
  const std::string path = (folder.path() / "cache.bin").string();
  writeUniformCache(path, 200, 1000);
  const std::string before = readWholeFile(path);
  const CliResult exported = runCli({"export", path});
  ASSERT_EQ(exported.status, 0);
  // Every object's X goes up by one, as in the benchmark.
  std::string edits;
  std::size_t start = 0;
  // Walks the export by its CRLF line ends; start is 0 only for the header, which is copied as it
  // is.
  for (std::size_t end; (end = exported.out.find("\r\n", start)) != std::string::npos;
       start = end + 2) {
    std::string line = exported.out.substr(start, end - start);
    if (start > 0) {
      // After three commas x is the index of the first character of the X cell, provided the name
      // holds no comma. The digit 1 goes in front of the number, so 5 becomes 15; this needs a
      // value without a minus sign.
      std::size_t x = 0;
      for (int c = 0; c < 3; ++c) {
        x = line.find(',', x) + 1;
      }
      line.insert(x, "1");
    }
    edits += line + "\r\n";
  }
  const std::string editsPath = folder.write("edits.csv", edits);
  // An uninterrupted apply on a copy gives the only other content the file may have after a kill.
  const std::string copy = (folder.path() / "after.bin").string();
  std::filesystem::copy_file(path, copy);
  ASSERT_EQ(runCli({"apply", copy, editsPath}).status, 0);
  const std::string after = readWholeFile(copy);
  ASSERT_NE(after, before);

  int killed = 0;
  // Delays of 0 to 600 ms in steps of 30 make 21 attempts, so that kills fall at different stages
  // of the run.
  for (int delay = 0; delay <= 600; delay += 30) {
    const TempDir output;
    const pid_t pid = startCli({"apply", path, editsPath}, "/dev/null", output);
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    ::kill(pid, SIGKILL);
    // Until waitpid collects it, a child that has already finished keeps its pid, so the signal
    // above cannot reach another process. WIFSIGNALED then tells a real kill from a run that ended
    // first.
    int wait = 0;
    waitpid(pid, &wait, 0);
    killed += WIFSIGNALED(wait) ? 1 : 0;
    const std::string now = readWholeFile(path);
    // The comparison is made inside ASSERT_TRUE so that a failure prints the delay and not two
    // whole files.
    ASSERT_TRUE(now == before || now == after) << "killed after " << delay << " ms";
    if (now == after) {
      // Puts the old bytes back: on a file already changed, the next apply would have nothing to
      // write and its kill would prove nothing.
      static_cast<void>(folder.write("cache.bin", before));
    }
  }
  // At least one kill must have hit a running apply; if each run had ended before its signal, the
  // loop would have tested nothing.
  EXPECT_GT(killed, 0);
}

}  // namespace
}  // namespace zelmora::test
