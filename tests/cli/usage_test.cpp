#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

class Help : public ::testing::TestWithParam<std::string> {};

TEST_P(Help, EveryCommandExplainsItself) {
  const std::string& command = GetParam();
  for (const char* flag : {"--help", "-h"}) {
    const CliResult result = runCli({command, flag});
    EXPECT_EQ(result.status, 0) << flag << result.err;
    EXPECT_NE(result.out.find("Запуск: zelmora-cli " + command), std::string::npos) << result.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Commands, Help,
                         ::testing::Values("parts", "objects", "values", "find", "set", "dump"));

TEST(Help, ListsTheCommands) {
  const CliResult result = runCli({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* command : {"parts", "objects", "values", "find", "set", "dump"}) {
    EXPECT_NE(result.out.find(command), std::string::npos) << command;
  }
}

struct UsageCase {
  std::string what;
  std::vector<std::string> arguments;  // "FILE" stands for a file of 2 parts, 2 objects each
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithAMessageAndNoOutput) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", CacheBuilder().parts(2, 2).bytes());
  const std::string empty = folder.write("empty.bin", "ZELMORA-TEST");
  std::vector<std::string> arguments = GetParam().arguments;
  std::replace(arguments.begin(), arguments.end(), std::string("FILE"), path);
  std::replace(arguments.begin(), arguments.end(), std::string("EMPTY"), empty);

  const CliResult result = runCli(arguments);

  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(result.err.starts_with("zelmora-cli: ")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(UsageCase{"no command", {}}, UsageCase{"unknown command", {"frob", "FILE"}},
                      UsageCase{"missing file", {"parts"}},
                      UsageCase{"missing part", {"objects", "FILE"}},
                      UsageCase{"part not a number", {"objects", "FILE", "x"}},
                      UsageCase{"part beyond int32", {"values", "FILE", "99999999999"}},
                      UsageCase{"extra argument", {"values", "FILE", "0", "0", "0"}},
                      UsageCase{"unknown option", {"parts", "--bogus", "FILE"}},
                      UsageCase{"objects part 2 of 2", {"objects", "FILE", "2"}},
                      UsageCase{"objects part -1", {"objects", "--json", "FILE", "-1"}},
                      UsageCase{"values part 2 of 2", {"values", "FILE", "2"}},
                      UsageCase{"values object 2 of 2", {"values", "--json", "FILE", "1", "2"}},
                      UsageCase{"values object -1", {"values", "FILE", "1", "-1"}},
                      UsageCase{"file without parts", {"objects", "EMPTY", "0"}},
                      UsageCase{"find box empty", {"find", "FILE", "1", "", "1", "1"}},
                      UsageCase{"find bound beyond float",
                                {"find", "--json", "FILE", "0", "0", std::string(40, '9'), "1"}},
                      UsageCase{"find missing tolerance", {"find", "FILE", "1", "2", "3"}}),
    CaseName{});

}  // namespace
}  // namespace zelmora::test
