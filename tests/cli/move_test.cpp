// move and set --add: a shift added to the values the file holds, through the same saves as apply
// and set, with their checks, their dry run and their undo list.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>

#include "model/file_system.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/rewriting_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Runs the command line program on caches built in a temporary folder and compares the whole file
// afterwards with bytes worked out from the builder. A successful run must exit with 0 and change
// just the intended floats. A refused request exits with 2, a file changed by another program with
// 1, and in both cases the file keeps the bytes it had. Tests that need the file to change in
// mid-command pass their own file system to runCliHere; the others use runCli.
const std::string kFile = "FILE";

// The case tables are built before a test has its temporary folder, so they hold kFile where the
// path belongs. Every argument equal to it in full is replaced; one that merely contains the word
// stays. The list is taken by value, so the shared case is left as it was.
std::vector<std::string> withPath(std::vector<std::string> arguments, const std::string& path) {
  std::replace(arguments.begin(), arguments.end(), kFile, path);
  return arguments;
}

// Three parts of two objects each, as parts() makes them; the empty part between two others
// has no rows.
CacheBuilder threeParts() {
  CacheBuilder builder;
  // Part numbers start at 0: parts 0 and 2 hold two objects, part 1 holds none, and 3 is the first
  // number out of range.
  builder.parts(1, 2).part({.name = "empty"}).parts(1, 2);
  return builder;
}

// The builder's bytes with shift added to x, y, z of every object of the parts given (all when
// none are).
std::string shifted(const CacheBuilder& builder, std::array<float, 3> shift,
                    std::optional<int> part) {
  // Starting from the builder's own bytes makes whatever is not overwritten below part of the
  // expectation too.
  std::string bytes = builder.bytes();
  for (int k = 0; k < static_cast<int>(builder.specs().size()); ++k) {
    if (part && *part != k) {
      continue;
    }
    const std::vector<ObjectSpec>& objects = builder.specs()[static_cast<std::size_t>(k)].objects;
    for (int j = 0; j < static_cast<int>(objects.size()); ++j) {
      for (std::size_t axis = 0; axis < 3; ++axis) {
        // The sum is made in float from the value in the spec, not read back from the file.
        const float value = objects[static_cast<std::size_t>(j)].values[axis] + shift[axis];
        // The three axes are neighbouring four-byte floats, so z starts 8 bytes after x. Four
        // bytes replace four, which keeps the offsets of later objects valid.
        bytes.replace(static_cast<std::size_t>(builder.objectValueOffset(k, j)) + 4 * axis, 4,
                      floatBytes(value));
      }
    }
  }
  return bytes;
}

struct MoveCase {
  std::string what;
  std::vector<std::string> options;
  // The same numbers as in options, written again by hand: the test does not parse the option
  // text, so the two must be changed together.
  std::array<float, 3> shift;
  // Empty means all parts, which matches leaving out --part.
  std::optional<int> part;
};

class MoveWrites : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveWrites, AddsTheShiftToEveryChosenObjectAndNothingElse) {
  const MoveCase& c = GetParam();
  const CacheBuilder builder = threeParts();
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  std::vector<std::string> arguments = {"move", path};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());

  const CliResult result = runCli(arguments);

  ASSERT_EQ(result.status, 0) << result.err;
  // Comparing the full contents also catches a write to another part, to a slot past z or to a
  // name.
  EXPECT_EQ(readWholeFile(path), shifted(builder, c.shift, c.part));
}

// The cases put --part before and after the shift, and both as two arguments and joined with "=".
// Shifts that begin with a minus, such as "-1,1,-1" and "-.5,-0,-3", must be read as the shift and
// not as an option.
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveWrites,
    ::testing::Values(MoveCase{"every part", {"10,-2.5,0.125"}, {10, -2.5f, 0.125f}, {}},
                      MoveCase{"one part", {"--part", "2", "-1,1,-1"}, {-1, 1, -1}, 2},
                      MoveCase{"one axis", {"0,0,7.5", "--part=0"}, {0, 0, 7.5f}, 0},
                      MoveCase{"a negative shift first", {"-.5,-0,-3"}, {-0.5f, 0, -3}, {}}),
    CaseName{});

TEST(Move, ADryRunListsEveryChangeAndTheUndoFilePutsTheOldBytesBack) {
  const CacheBuilder builder = threeParts();
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  const std::string undo = (folder.path() / "undo.json").string();

  const CliResult dryRun = runCli({"move", path, "1,0,0", "--part", "2", "--dry-run", "--json"});
  ASSERT_EQ(dryRun.status, 0) << dryRun.err;
  // The steps below rely on this: the real move has to start from the untouched file.
  EXPECT_EQ(readWholeFile(path), builder.bytes());
  const nlohmann::json changes = dryRun.json()["changes"];
  // Part 2 has two objects and only x gets a shift other than zero, so two changes are listed, not
  // six: y and z keep their values and are left out.
  ASSERT_EQ(changes.size(), 2u) << dryRun.out;
  EXPECT_EQ(changes[1]["address"], "2/1");
  EXPECT_EQ(changes[1]["column"], "x");
  // The sum is made in double here, so the equality holds only while old + 1 needs no rounding in
  // float.
  EXPECT_EQ(changes[1]["new"]["value"], changes[1]["old"]["value"].get<double>() + 1);

  const CliResult moved = runCli({"move", path, "1,2,3", "--undo", undo});
  ASSERT_EQ(moved.status, 0) << moved.err;
  // Two parts with two objects each and three axes give 2 * 2 * 3 = 12; the empty part adds
  // nothing.
  EXPECT_EQ(moved.out, "Записано значений: 12\n");
  // The undo list is an ordinary input for apply. It must restore the exact bytes, not just values
  // close to them.
  const CliResult undone = runCli({"apply", path, undo});
  ASSERT_EQ(undone.status, 0) << undone.err;
  EXPECT_EQ(readWholeFile(path), builder.bytes());
}

// One object whose X would leave the float range: the whole batch is refused, no undo file
// stays, and the problem names the object.
TEST(Move, IsAllOrNothing) {
  ObjectSpec far{.name = "far"};
  // 3e38 still fits in a float, whose largest value is about 3.4e38; with 1e38 added it does not.
  far.values[0] = 3e38f;
  CacheBuilder builder;
  // The far object is the second of part 1, hence 1/1 in the message. The objects before it could
  // all be moved, so a program that wrote as it went would leave them changed.
  builder.parts(1, 2).part({.name = "p", .objects = {{.name = "near"}, far}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  const std::string undo = (folder.path() / "undo.json").string();

  const CliResult result = runCli({"move", path, "1e38,1,1", "--undo", undo});

  EXPECT_EQ(result.status, 2);
  EXPECT_NE(result.err.find("часть 1: 1/1: x (слот 0): 3e+38 + 1e+38 выходит за пределы float"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(readWholeFile(path), builder.bytes());
  // The undo path was given, but a list for a move that never happened must not be left behind.
  EXPECT_FALSE(std::filesystem::exists(undo));
}

// Another program rewrites the file while the batch is being saved: the save's record checks
// refuse it and the rewritten file stays.
class RewritesOnSave : public FileSystem {
 public:
  RewritesOnSave(std::string path, std::string bytes)
      : m_path(std::move(path)), m_bytes(std::move(bytes)) {}

  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    return FileSystem::system().open(path, mode);
  }
  // The save asks for its temporary file after the command has read the cache, so rewriting here
  // falls between the reading and the replacement of the file.
  std::string createTemporary(const std::string& prefix, std::uint32_t mode) override {
    // The stream is a temporary object, destroyed at the end of this statement, so the new bytes
    // are flushed and closed before the save goes on. Truncating leaves no tail of the old
    // contents.
    std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_bytes;
    return FileSystem::createTemporary(prefix, mode);
  }

 private:
  std::string m_path;
  std::string m_bytes;
};

TEST(Move, RefusesAFileChangedBeforeTheSave) {
  const CacheBuilder builder = threeParts();
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  CacheBuilder rewritten;
  // Part and object counts stay at 2, 0 and 2, so the addresses of the batch still exist. The
  // names differ, and the longer one moves what follows it, so counts alone would not reveal the
  // change.
  rewritten.part({.name = "a much longer name", .objects = {{.name = "o"}, {.name = "p"}}})
      .part({.name = "empty"})
      .parts(1, 2);
  RewritesOnSave files(path, rewritten.bytes());

  const CliResult result = runCliHere({"move", path, "1,1,1"}, files);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zelmora-cli: Файл изменён другой программой. Откройте его заново.\n");
  // The other program's bytes must survive whole, with neither the shift nor the old contents
  // written over them.
  EXPECT_EQ(readWholeFile(path), rewritten.bytes());
}

// Shared by the refusals of move and of set --add.
struct RefusalCase {
  std::string what;
  std::vector<std::string> arguments;
  std::string message;  // the start of stderr after "zelmora-cli: "
};

class MoveRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(MoveRefusals, ExitTwoAndWriteNothing) {
  const TempDir folder;
  const std::string before = threeParts().bytes();
  const std::string path = folder.write("cache.bin", before);

  const CliResult result = runCli(withPath(GetParam().arguments, path));

  EXPECT_EQ(result.status, 2);
  // A refusal speaks through stderr alone, so a script reading stdout gets nothing.
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(result.err.starts_with("zelmora-cli: " + GetParam().message)) << result.err;
  EXPECT_EQ(readWholeFile(path), before);
}

// Each shift needs exactly three finite numbers. Part 3 is one past the last part of threeParts().
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveRefusals,
    ::testing::Values(
        RefusalCase{"two axes", {"move", kFile, "1,2"}, "СДВИГ: ожидается DX,DY,DZ"},
        RefusalCase{"four axes", {"move", kFile, "1,2,3,4"}, "СДВИГ: ожидается DX,DY,DZ"},
        RefusalCase{"an empty axis", {"move", kFile, "1,,3"}, "СДВИГ: ожидается DX,DY,DZ"},
        RefusalCase{"an infinite axis", {"move", kFile, "Inf,0,0"}, "СДВИГ: ожидается DX,DY,DZ"},
        RefusalCase{"no shift", {"move", kFile}, "не хватает аргумента СДВИГ"},
        RefusalCase{"a part beyond the file", {"move", kFile, "1,1,1", "--part", "3"}, "часть 3"},
        RefusalCase{"a part that is no number",
                    {"move", kFile, "1,1,1", "--part", "x"},
                    "--part: «x» не номер"}),
    CaseName{});

// set --add: the sum of the number and the slot's value as the file holds it.
struct AddCase {
  std::string what;
  std::vector<std::string> arguments;
  int part;
  // Empty when the slot belongs to the part itself and not to one of its objects.
  std::optional<int> object;
  // Index from 0 into the values of the object or part; it must agree with the name or number in
  // arguments.
  int slot;
  float add;
};

class SetAdd : public ::testing::TestWithParam<AddCase> {};

TEST_P(SetAdd, WritesTheSumIntoTheSlot) {
  const AddCase& c = GetParam();
  const CacheBuilder builder = threeParts();
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli(withPath(c.arguments, path));

  ASSERT_EQ(result.status, 0) << result.err;
  const PartSpec& part = builder.specs()[static_cast<std::size_t>(c.part)];
  const float old = c.object ? part.objects[static_cast<std::size_t>(*c.object)]
                                   .values[static_cast<std::size_t>(c.slot)]
                             : part.values[static_cast<std::size_t>(c.slot)];
  // Object values and part values lie in separate blocks, so the start is chosen by the same
  // condition as the old value. Slot 13 of an object is then 4 * 13 = 52 bytes further on.
  const std::int32_t block =
      c.object ? builder.objectValueOffset(c.part, *c.object) : builder.partValueOffset(c.part);
  std::string expected = builder.bytes();
  expected.replace(static_cast<std::size_t>(block + 4 * c.slot), 4, floatBytes(old + c.add));
  EXPECT_EQ(readWholeFile(path), expected);
}

// The number may use a decimal comma, "-2,5" being -2.5, and --add may stand before the path or be
// joined with "=". An address without a slash, "0", means the part's own slots.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetAdd,
    ::testing::Values(
        AddCase{"object slot by name", {"set", kFile, "2/1", "y", "--add", "-2,5"}, 2, 1, 1, -2.5f},
        AddCase{
            "part slot by number", {"set", "--add", "0.75", kFile, "0", "18"}, 0, {}, 18, 0.75f},
        AddCase{"the second size group", {"set", kFile, "0/0", "size2_2", "--add=3"}, 0, 0, 13, 3}),
    CaseName{});

TEST(SetAdd, SaysWhatWasThereAndWhatItWrote) {
  ObjectSpec object{.name = "o"};
  object.values[0] = 860.25f;
  CacheBuilder builder;
  builder.part({.name = "p", .objects = {object}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult text = runCli({"set", path, "0/0", "x", "--add", "10"});
  // Runs on the result of the command above, so the order matters: 860.25 + 10 = 870.25, then
  // 870.25 - 0.25 = 870. Slot 0 is x again, this time by number.
  const CliResult json = runCli({"set", path, "0/0", "0", "--add", "-0.25", "--json"});

  ASSERT_EQ(text.status, 0) << text.err;
  // 44599000 is 870.25 as the bits of a float in hexadecimal, highest byte first.
  EXPECT_EQ(text.out,
            "Часть 0, объект 0, x (слот 0): было 860,25, записано 870,25 (44599000) "
            "по смещению " +
                std::to_string(builder.objectValueOffset(0, 0)) + "\n");
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.json()["old"]["text"], "870,25");
  EXPECT_EQ(json.json()["text"], "870");
}

// The value is read, then the save checks that the slot still holds it: a value another program
// changed meanwhile, in a file whose records are as they were, is not added to.
using ChangesTheValueOnSave = RewritesOnWritingOpen;

TEST(SetAdd, RefusesAValueChangedSinceItWasRead) {
  const CacheBuilder builder = threeParts();
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  std::string changed = builder.bytes();
  // Only x of object 2/0 differs and the length is the same, so names, counts and offsets give no
  // hint; just the comparison with the value read earlier can notice it. The 99 must differ from
  // the value the builder gave.
  changed.replace(static_cast<std::size_t>(builder.objectValueOffset(2, 0)), 4, floatBytes(99));
  ChangesTheValueOnSave files(path, changed);

  const CliResult result = runCliHere({"set", path, "2/0", "x", "--add", "1"}, files);

  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err, "zelmora-cli: Файл изменён другой программой. Откройте его заново.\n");
  // The slot keeps 99: neither the old value plus 1 nor 99 + 1 is written.
  EXPECT_EQ(readWholeFile(path), changed);
}

class SetAddRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SetAddRefusals, ExitTwoAndWriteNothing) {
  ObjectSpec far{.name = "far"};
  // Needed by the case beyond float, which adds 1e38 to x; the others are refused for their
  // arguments or their slot.
  far.values[0] = 3e38f;
  CacheBuilder builder;
  builder.part({.name = "p", .objects = {far}});
  const TempDir folder;
  const std::string before = builder.bytes();
  const std::string path = folder.write("cache.bin", before);

  const CliResult result = runCli(withPath(GetParam().arguments, path));

  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.err.starts_with("zelmora-cli: " + GetParam().message)) << result.err;
  EXPECT_EQ(readWholeFile(path), before);
}

// set takes either a text or --add, so giving both is refused, and so is giving neither. Slot 10
// is a separator and takes no sum, though the number itself is valid.
INSTANTIATE_TEST_SUITE_P(
    Cases, SetAddRefusals,
    ::testing::Values(
        RefusalCase{
            "a text and --add", {"set", kFile, "0/0", "y", "1", "--add", "1"}, "ТЕКСТ и --add"},
        RefusalCase{"neither", {"set", kFile, "0/0", "y"}, "не хватает аргумента ТЕКСТ"},
        RefusalCase{"no number", {"set", kFile, "0/0", "y", "--add", "abc"}, "--add: «abc»"},
        RefusalCase{"beyond float",
                    {"set", kFile, "0/0", "x", "--add", "1e38"},
                    "3e+38 + 1e+38 выходит за пределы float"},
        RefusalCase{"the separator", {"set", kFile, "0/0", "10", "--add", "1"}, "separator"}),
    CaseName{});

}  // namespace
}  // namespace zelmora::test
