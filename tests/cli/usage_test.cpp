#include <gtest/gtest.h>

#include <algorithm>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Words of the parser's own English, of type names, and of the window's control names, none
// of which a user reads in a message or the help.
const std::vector<std::string> kForeignWords = {"Could not convert",
                                                "was not expected",
                                                "is required",
                                                "TEXT",
                                                "INT",
                                                "REQUIRED",
                                                "kX",
                                                "pog",
                                                "“",
                                                "”",
                                                "Run with",
                                                "Usage",
                                                "OPTIONS"};

void expectNoForeignWords(const std::string& text) {
  for (const std::string& word : kForeignWords) {
    EXPECT_EQ(text.find(word), std::string::npos) << word << " in\n" << text;
  }
}

struct HelpCase {
  std::string what;
  std::string command;
  std::string usage;  // the usage line after "Запуск: zelmora-cli "
};

class Help : public ::testing::TestWithParam<HelpCase> {};

TEST_P(Help, EveryCommandExplainsItselfInWordsAUserKnows) {
  const HelpCase& c = GetParam();
  for (const char* flag : {"--help", "-h"}) {
    const CliResult result = runCli({c.command, flag});
    EXPECT_EQ(result.status, 0) << flag << result.err;
    EXPECT_NE(result.out.find("Запуск: zelmora-cli " + c.usage + "\n"), std::string::npos)
        << result.out;
    expectNoForeignWords(result.out);
  }
  // Help asked for after the arguments, or with too few of them, is still help.
  EXPECT_EQ(runCli({c.command, "x", "--help"}).status, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, Help,
    ::testing::Values(HelpCase{"parts", "parts", "parts [ПАРАМЕТРЫ] ФАЙЛ"},
                      HelpCase{"objects", "objects", "objects [ПАРАМЕТРЫ] ФАЙЛ ЧАСТЬ"},
                      HelpCase{"values", "values", "values [ПАРАМЕТРЫ] ФАЙЛ АДРЕС"},
                      HelpCase{"find", "find", "find [ПАРАМЕТРЫ] ФАЙЛ X Y Z ПОГРЕШНОСТЬ"},
                      HelpCase{"set", "set", "set [ПАРАМЕТРЫ] ФАЙЛ АДРЕС СЛОТ [ТЕКСТ]"},
                      HelpCase{"dump", "dump", "dump [ПАРАМЕТРЫ] ФАЙЛ"},
                      HelpCase{"map", "map", "map [ПАРАМЕТРЫ] ФАЙЛ"},
                      HelpCase{"move", "move", "move [ПАРАМЕТРЫ] ФАЙЛ СДВИГ"}),
    CaseName{});

TEST(Help, ListsTheCommandsWithAlignedDescriptions) {
  const CliResult result = runCli({"--help"});
  EXPECT_EQ(result.status, 0);
  for (const char* command : {"parts", "objects", "values", "find", "set", "dump", "map"}) {
    EXPECT_NE(result.out.find("\n  " + std::string(command) + " "), std::string::npos) << command;
  }
  expectNoForeignWords(result.out);
  // The argument rows of a command: every description starts in the same column, counted in
  // characters, though the names are Cyrillic.
  const CliResult set = runCli({"set", "--help"});
  for (const char* row : {"  ФАЙЛ                  файл", "  СЛОТ                  номер",
                          "  --json                вывод"}) {
    EXPECT_NE(set.out.find(row), std::string::npos) << row << " in\n" << set.out;
  }
}

TEST(Version, IsTheToolsNameAndVersion) {
  const CliResult result = runCli({"--version"});
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out, "zelmora-cli 1.1\n");
}

struct UsageCase {
  std::string what;
  std::vector<std::string> arguments;  // "FILE" stands for a file of 2 parts, 2 objects each
  std::string message;                 // what stderr's first line says
};

class UsageErrors : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageErrors, ExitTwoWithARussianMessageAndNoOutput) {
  const TempDir folder;
  const std::string before = CacheBuilder().parts(2, 2).bytes();
  const std::string path = folder.write("cache.bin", before);
  const std::string empty = folder.write("empty.bin", "ZELMORA-TEST");
  std::vector<std::string> arguments = GetParam().arguments;
  std::replace(arguments.begin(), arguments.end(), std::string("FILE"), path);
  std::replace(arguments.begin(), arguments.end(), std::string("EMPTY"), empty);

  const CliResult result = runCli(arguments);

  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(result.err.starts_with("zelmora-cli: " + GetParam().message)) << result.err;
  expectNoForeignWords(result.err);
  EXPECT_EQ(readWholeFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrors,
    ::testing::Values(
        UsageCase{"no command", {}, "не указана команда"},
        UsageCase{"unknown command", {"frob", "FILE"}, "неизвестная команда «frob»"},
        UsageCase{"missing file", {"parts"}, "не хватает аргумента ФАЙЛ"},
        UsageCase{"missing part", {"objects", "FILE"}, "не хватает аргумента ЧАСТЬ"},
        UsageCase{
            "set without its text", {"set", "FILE", "0/1", "5"}, "не хватает аргумента ТЕКСТ"},
        UsageCase{"values in the old form", {"values", "FILE", "0", "1"}, "лишний аргумент «1»"},
        UsageCase{
            "set in the old form", {"set", "FILE", "0", "1", "1", "5"}, "лишний аргумент «5»"},
        UsageCase{
            "set with empty words", {"set", "FILE", "1", "", "", "2.5"}, "лишний аргумент «2.5»"},
        UsageCase{"unknown option", {"parts", "--bogus", "FILE"}, "неизвестный параметр «--bogus»"},
        UsageCase{"unknown option after the arguments",
                  {"parts", "FILE", "-x"},
                  "неизвестный параметр «-x»"},
        UsageCase{"not a value after --",
                  {"set", "--", "FILE", "0", "1", "--json"},
                  "«--json» не является значением"},
        UsageCase{"objects part 2 of 2", {"objects", "FILE", "2"}, "часть 2 не существует"},
        UsageCase{
            "values object 2 of 2", {"values", "--json", "FILE", "1/2"}, "объект 2 не существует"},
        UsageCase{"file without parts", {"objects", "EMPTY", "0"}, "в файле нет частей"},
        UsageCase{"find box empty", {"find", "FILE", "1", "", "1", "1"}, "пустой текст"},
        UsageCase{"find bound beyond float",
                  {"find", "--json", "FILE", "0", "0", std::string(40, '9'), "1"},
                  "граница поиска по оси Z"},
        UsageCase{"find missing tolerance",
                  {"find", "FILE", "1", "2", "3"},
                  "не хватает аргумента ПОГРЕШНОСТЬ"}),
    CaseName{});

// Options stand anywhere after the command; a word that reads as a value is an argument.
struct PlacementCase {
  std::string what;
  std::vector<std::string> arguments;
  std::vector<std::string> same;  // the same command with --json right after the command
};

class OptionPlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(OptionPlacement, GivesWhatTheOptionFirstGives) {
  CacheBuilder builder;
  builder.parts(2, 2);
  const TempDir folder;
  const std::string first = folder.write("first.bin", builder.bytes());
  const std::string second = folder.write("second.bin", builder.bytes());
  auto withPath = [](std::vector<std::string> words, const std::string& path) {
    std::replace(words.begin(), words.end(), std::string("FILE"), path);
    return words;
  };

  const CliResult placed = runCli(withPath(GetParam().arguments, first));
  const CliResult usual = runCli(withPath(GetParam().same, second));

  ASSERT_EQ(placed.status, 0) << placed.err;
  ASSERT_EQ(usual.status, 0) << usual.err;
  EXPECT_EQ(placed.json(), usual.json());
  EXPECT_EQ(readWholeFile(first), readWholeFile(second));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OptionPlacement,
    ::testing::Values(
        PlacementCase{"json last", {"parts", "FILE", "--json"}, {"parts", "--json", "FILE"}},
        PlacementCase{"json between",
                      {"values", "FILE", "--json", "0/1"},
                      {"values", "--json", "FILE", "0/1"}},
        PlacementCase{"negative text then json",
                      {"set", "FILE", "1/1", "2", "-12,5", "--json"},
                      {"set", "--json", "FILE", "1/1", "2", "-12,5"}},
        PlacementCase{"minus infinity",
                      {"set", "FILE", "0", "4", "-Inf", "--json"},
                      {"set", "--json", "FILE", "0", "4", "-Inf"}},
        PlacementCase{"negative NaN",
                      {"set", "FILE", "0/0", "3", "-NaN(0x1)", "--json"},
                      {"set", "--json", "--", "FILE", "0/0", "3", "-NaN(0x1)"}},
        PlacementCase{"leading comma",
                      {"set", "FILE", "0/0", "3", "-,5", "--json"},
                      {"set", "--json", "FILE", "0/0", "3", "-0,5"}},
        PlacementCase{"negative coordinates",
                      {"find", "FILE", "-1", "-2.5", "-3", "1", "--json"},
                      {"find", "--json", "--", "FILE", "-1", "-2.5", "-3", "1"}}),
    CaseName{});

}  // namespace
}  // namespace zelmora::test
