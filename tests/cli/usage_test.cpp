#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>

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
        UsageCase{"unknown command", {"frob", "FILE"}, "неизвестная команда «frob»; команды: "},
        UsageCase{"a command missing a letter",
                  {"part", "FILE"},
                  "неизвестная команда «part»; может быть, parts?"},
        UsageCase{"two letters swapped",
                  {"exprot", "FILE"},
                  "неизвестная команда «exprot»; может быть, export?"},
        UsageCase{"the start of a command",
                  {"dum", "FILE"},
                  "неизвестная команда «dum»; может быть, dump?"},
        UsageCase{"help for a mistyped command",
                  {"help", "vales"},
                  "неизвестная команда «vales»; может быть, values?"},
        UsageCase{"help for two commands", {"help", "set", "map"}, "лишний аргумент «map»"},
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

// The characters of a UTF-8 line: the bytes that start one.
std::size_t cellWidth(const std::string& line) {
  return static_cast<std::size_t>(std::count_if(line.begin(), line.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0u) != 0x80u;
  }));
}

// The help's text as lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The commands the tool's help lists, as a user reads them.
std::vector<std::string> listedCommands() {
  std::vector<std::string> names;
  bool inList = false;
  for (const std::string& line : linesOf(runCli({"--help"}).out)) {
    if (line == "Команды:") {
      inList = true;
    } else if (inList && line.empty()) {
      break;
    } else if (inList && line.starts_with("  ") && line[2] != ' ') {
      names.push_back(line.substr(2, line.find(' ', 2) - 2));
    }
  }
  return names;
}

// The example lines under a help's "Примеры:".
std::vector<std::string> examplesOf(const std::string& help) {
  std::vector<std::string> examples;
  bool inExamples = false;
  for (const std::string& line : linesOf(help)) {
    if (line == "Примеры:") {
      inExamples = true;
    } else if (inExamples && line.starts_with("  ")) {
      examples.push_back(line.substr(2));
    } else if (inExamples) {
      break;
    }
  }
  return examples;
}

// COLUMNS as a test sets it for the processes it starts, unset again after.
class Columns {
 public:
  explicit Columns(const char* value) {
    if (value != nullptr) {
      ::setenv("COLUMNS", value, 1);
    } else {
      ::unsetenv("COLUMNS");
    }
  }
  ~Columns() { ::unsetenv("COLUMNS"); }
  Columns(const Columns&) = delete;
  Columns& operator=(const Columns&) = delete;
};

TEST(Help, HelpCommandGivesWhatTheHelpOptionGives) {
  const std::vector<std::string> commands = listedCommands();
  ASSERT_GE(commands.size(), 11u);
  EXPECT_EQ(runCli({"help"}).out, runCli({"--help"}).out);
  for (const std::string& command : commands) {
    const CliResult asked = runCli({"help", command});
    EXPECT_EQ(asked.status, 0) << command << asked.err;
    EXPECT_EQ(asked.out, runCli({command, "--help"}).out) << command;
  }
}

// Every command's help ends with one or two examples, and the tool's exit codes are told once,
// in the tool's help.
TEST(Help, EachCommandShowsExamplesAndTheExitCodesAreToldOnce) {
  EXPECT_NE(runCli({"--help"}).out.find("Коды выхода"), std::string::npos);
  for (const std::string& command : listedCommands()) {
    const std::string help = runCli({command, "--help"}).out;
    EXPECT_EQ(help.find("Коды выхода"), std::string::npos) << command;
    const std::vector<std::string> examples = examplesOf(help);
    EXPECT_GE(examples.size(), 1u) << command << "\n" << help;
    EXPECT_LE(examples.size(), 2u) << command << "\n" << help;
    for (const std::string& example : examples) {
      EXPECT_TRUE(example.starts_with("zelmora-cli " + command + " ")) << example;
    }
  }
}

// Each example runs as it stands, in a folder with the files it names, in the order the help
// lists the commands.
TEST(Help, EveryExampleRuns) {
  const TempDir folder;
  CacheBuilder builder;
  builder.parts(2, 2);
  for (const char* name : {"cache.bin", "old.bin", "new.bin"}) {
    static_cast<void>(folder.write(name, builder.bytes()));
  }
  const std::regex fileName("[a-z]+\\.(bin|csv|json|png|svg)");
  for (const std::string& command : listedCommands()) {
    for (const std::string& example : examplesOf(runCli({command, "--help"}).out)) {
      std::vector<std::string> words;
      std::istringstream in(example);
      for (std::string word; in >> word;) {
        words.push_back(std::regex_match(word, fileName) ? (folder.path() / word).string() : word);
      }
      words.erase(words.begin());
      const CliResult result = runCli(words);
      EXPECT_EQ(result.status, 0) << example << "\n" << result.err;
    }
  }
}

struct WidthCase {
  std::string what;
  const char* columns;  // COLUMNS, or none
  std::size_t width;    // the widest a line may be, examples aside
};

class HelpWidth : public ::testing::TestWithParam<WidthCase> {};

TEST_P(HelpWidth, EveryLineFitsTheTerminal) {
  const Columns columns(GetParam().columns);
  std::vector<std::vector<std::string>> helps = {{"--help"}};
  for (const std::string& command : listedCommands()) {
    helps.push_back({command, "--help"});
  }
  for (const std::vector<std::string>& asked : helps) {
    for (const std::string& line : linesOf(runCli(asked).out)) {
      if (line.starts_with("  zelmora-cli ")) {
        continue;
      }
      EXPECT_LE(cellWidth(line), GetParam().width) << asked.front() << ": " << line;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, HelpWidth,
                         ::testing::Values(WidthCase{"no terminal", nullptr, 80},
                                           WidthCase{"narrow", "60", 60},
                                           WidthCase{"narrowest", "40", 40},
                                           WidthCase{"not a number", "wide", 80}),
                         CaseName{});

TEST(HelpWidth, AWideTerminalKeepsLongLinesWhole) {
  const Columns columns("200");
  const std::vector<std::string> lines = linesOf(runCli({"find", "--help"}).out);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                          [](const std::string& line) { return cellWidth(line) > 100; }));
}

// A wrong command line names the help of the command it was for.
struct PointerCase {
  std::string what;
  std::vector<std::string> arguments;
  std::string pointer;  // stderr's last line
};

class HelpPointer : public ::testing::TestWithParam<PointerCase> {};

TEST_P(HelpPointer, IsTheLastLineOfTheError) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", CacheBuilder().parts(2, 2).bytes());
  std::vector<std::string> arguments = GetParam().arguments;
  std::replace(arguments.begin(), arguments.end(), std::string("FILE"), path);

  const CliResult result = runCli(arguments);

  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.err.ends_with("\n" + GetParam().pointer + "\n")) << result.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HelpPointer,
    ::testing::Values(
        PointerCase{"missing argument", {"set", "FILE", "0/0"}, "Справка: zelmora-cli set --help"},
        PointerCase{
            "unknown option", {"map", "FILE", "--bogus"}, "Справка: zelmora-cli map --help"},
        PointerCase{"option value",
                    {"export", "FILE", "--table", "x"},
                    "Справка: zelmora-cli export --help"},
        PointerCase{"move's shift", {"move", "FILE", "1,2"}, "Справка: zelmora-cli move --help"},
        PointerCase{"an address read as it runs",
                    {"values", "FILE", "x"},
                    "Справка: zelmora-cli values --help"},
        PointerCase{"unknown command", {"frob"}, "Справка: zelmora-cli --help"},
        PointerCase{"no command", {}, "Справка: zelmora-cli --help"}),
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
