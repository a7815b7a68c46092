// Every command that takes a part, an object or a slot reads it as decimal digits only.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Eleven parts, so that a number read as octal (010 is 8) or as hex names a part too.
struct IndexCase {
  std::string what;
  std::vector<std::string> arguments;  // "FILE" stands for the file
  // The cases expect АДРЕС for a part or part/object, СЛОТ for a slot and ЧАСТЬ where only a part
  // is taken.
  std::string argument;                // the name the message begins with
};

class CommandIndices : public ::testing::TestWithParam<IndexCase> {};

TEST_P(CommandIndices, RefuseAnythingButDigitsAndWriteNothing) {
  const TempDir folder;
  const std::string before = CacheBuilder().parts(11, 2).bytes();
  const std::string path = folder.write("cache.bin", before);
  std::vector<std::string> arguments = GetParam().arguments;
  // The cases are built before the folder exists, so the path is filled in here; only an element
  // that is exactly "FILE" is replaced.
  std::replace(arguments.begin(), arguments.end(), std::string("FILE"), path);

  const CliResult result = runCli(arguments);

  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.out.empty()) << result.out;
  // The name and colon at the start tie the refusal to the argument under test, so a run that
  // fails for another reason does not pass.
  EXPECT_TRUE(result.err.starts_with("zelmora-cli: " + GetParam().argument + ": ")) << result.err;
  EXPECT_EQ(readWholeFile(path), before);
}

// Each case spoils one argument and keeps the rest usable, mostly with text a lenient reader would
// take: "0x3" as part 3, "+3" as slot 3, "1/ 1" as object 1, an empty string as 0. "1/1" is a
// well-formed address, but objects wants a part alone. 99999999999 is all digits, yet above
// 2147483647, the largest int32.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandIndices,
    ::testing::Values(IndexCase{"set hex part", {"set", "FILE", "0x3", "3", "2.5"}, "АДРЕС"},
                      IndexCase{"set empty part", {"set", "FILE", "", "3", "2.5"}, "АДРЕС"},
                      IndexCase{"set empty slot", {"set", "FILE", "1", "", "2.5"}, "СЛОТ"},
                      IndexCase{"set signed slot", {"set", "FILE", "1", "+3", "2.5"}, "СЛОТ"},
                      IndexCase{"set hex object", {"set", "FILE", "1/0x1", "3", "2.5"}, "АДРЕС"},
                      IndexCase{"set blank object", {"set", "FILE", "1/ 1", "3", "2.5"}, "АДРЕС"},
                      IndexCase{"values hex part", {"values", "FILE", "0x3"}, "АДРЕС"},
                      IndexCase{"values empty object", {"values", "FILE", "3/"}, "АДРЕС"},
                      IndexCase{"values negative object", {"values", "FILE", "1/-1"}, "АДРЕС"},
                      IndexCase{"objects empty part", {"objects", "FILE", ""}, "ЧАСТЬ"},
                      IndexCase{"objects hex part", {"objects", "--json", "FILE", "0x3"}, "ЧАСТЬ"},
                      IndexCase{"objects address", {"objects", "FILE", "1/1"}, "ЧАСТЬ"},
                      IndexCase{
                          "objects beyond int32", {"objects", "FILE", "99999999999"}, "ЧАСТЬ"}),
    CaseName{});

TEST(CommandIndices, LeadingZerosAreDecimal) {
  const CacheBuilder builder = CacheBuilder().parts(11, 2);
  const TempDir folder;
  const std::string before = builder.bytes();
  const std::string path = folder.write("cache.bin", before);

  // Read as octal, 010 would be part 8, which exists too, so the exit status alone could not tell
  // the readings apart; the bytes compared below do.
  const CliResult set = runCli({"set", path, "010", "3", "2.5"});
  // 8 is no octal digit, so 08 yields part 8 only when read as decimal.
  const CliResult values = runCli({"values", "--json", path, "08/01"});

  ASSERT_EQ(set.status, 0) << set.err;
  std::string expected = before;
  // Slot 3 of part 10 starts 3 * 4 = 12 bytes after the part's first value, as each value is a
  // 4-byte float. Replacing just those bytes makes the comparison also catch a write anywhere else
  // in the file.
  expected.replace(static_cast<std::size_t>(builder.partValueOffset(10) + 12), 4, floatBytes(2.5f));
  EXPECT_EQ(readWholeFile(path), expected);
  // Stops here on failure, since the output would then hold no document worth parsing.
  ASSERT_EQ(values.status, 0) << values.err;
  EXPECT_EQ(values.json()["part"], 8);
  EXPECT_EQ(values.json()["object"], 1);
}

}  // namespace
}  // namespace zelmora::test
