#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/rewriting_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

const std::string kFile = "FILE";

// Two parts of two objects each; generated values differ from every value the cases write.
CacheBuilder twoParts() {
  CacheBuilder builder;
  builder.parts(2, 2);
  return builder;
}

// The arguments with kFile replaced by the path.
std::vector<std::string> withPath(std::vector<std::string> arguments, const std::string& path) {
  std::replace(arguments.begin(), arguments.end(), kFile, path);
  return arguments;
}

struct WriteCase {
  std::string what;
  std::vector<std::string> arguments;
  std::function<std::int32_t(const CacheBuilder&)> offset;
  std::uint32_t bits;
};

class SetWrites : public ::testing::TestWithParam<WriteCase> {};

TEST_P(SetWrites, ChangesExactlyTheFourBytesOfTheSlot) {
  const WriteCase& c = GetParam();
  const CacheBuilder builder = twoParts();
  const TempDir folder;
  const std::string before = builder.bytes();
  const std::string path = folder.write("cache.bin", before);

  const CliResult result = runCli(withPath(c.arguments, path));

  ASSERT_EQ(result.status, 0) << result.err;
  std::string expected = before;
  expected.replace(static_cast<std::size_t>(c.offset(builder)), 4, bitsBytes(c.bits));
  EXPECT_EQ(readWholeFile(path), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetWrites,
    ::testing::Values(
        WriteCase{"part slot with a point",
                  {"set", kFile, "1", "3", "12.5"},
                  [](const CacheBuilder& b) { return b.partValueOffset(1) + 12; },
                  0x41480000},
        WriteCase{"object slot with a comma",
                  {"set", kFile, "0/1", "1", "12,5"},
                  [](const CacheBuilder& b) { return b.objectValueOffset(0, 1) + 4; },
                  0x41480000},
        WriteCase{"negative text",
                  {"set", kFile, "1/0", "2", "-12,5"},
                  [](const CacheBuilder& b) { return b.objectValueOffset(1, 0) + 8; },
                  0xc1480000},
        WriteCase{"minus infinity",
                  {"set", kFile, "0/0", "0", "-Inf"},
                  [](const CacheBuilder& b) { return b.objectValueOffset(0, 0); },
                  0xff800000},
        WriteCase{"double dash",
                  {"set", "--json", "--", kFile, "1", "18", "-0,25"},
                  [](const CacheBuilder& b) { return b.partValueOffset(1) + 72; },
                  0xbe800000},
        WriteCase{"last object slot",
                  {"set", kFile, "1/1", "13", "3.75"},
                  [](const CacheBuilder& b) { return b.objectValueOffset(1, 1) + 52; },
                  0x40700000},
        // A slot by its column name in the export, as the CSV header spells it.
        WriteCase{"part slot by name",
                  {"set", kFile, "1", "v4", "12.5"},
                  [](const CacheBuilder& b) { return b.partValueOffset(1) + 12; },
                  0x41480000},
        WriteCase{"object slot by name",
                  {"set", kFile, "0/1", "y", "12,5"},
                  [](const CacheBuilder& b) { return b.objectValueOffset(0, 1) + 4; },
                  0x41480000},
        WriteCase{"object slot of the second size group by name",
                  {"set", kFile, "1/0", "size2_1", "-12,5"},
                  [](const CacheBuilder& b) { return b.objectValueOffset(1, 0) + 48; },
                  0xc1480000}),
    CaseName{});

TEST(SetCommand, ReportsWhatItWrote) {
  const CacheBuilder builder = twoParts();
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"set", "--json", path, "0/1", "1", "12.5"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.json(), (nlohmann::json{{"part", 0},
                                           {"object", 1},
                                           {"slot", 1},
                                           {"column", "y"},
                                           {"offset", builder.objectValueOffset(0, 1) + 4},
                                           {"bits", "41480000"},
                                           {"text", "12,5"},
                                           {"value", 12.5}}));
}

struct RefusalCase {
  std::string what;
  std::vector<std::string> arguments;
};

class SetRefusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(SetRefusals, ExitTwoAndWriteNothing) {
  const TempDir folder;
  const std::string before = twoParts().bytes();
  const std::string path = folder.write("cache.bin", before);

  const CliResult result = runCli(withPath(GetParam().arguments, path));

  EXPECT_EQ(result.status, 2);
  EXPECT_TRUE(result.out.empty()) << result.out;
  EXPECT_TRUE(result.err.starts_with("zelmora-cli: ")) << result.err;
  EXPECT_EQ(readWholeFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SetRefusals,
    ::testing::Values(RefusalCase{"object separator slot", {"set", kFile, "0/0", "10", "1"}},
                      RefusalCase{"part slot 19", {"set", kFile, "0", "19", "1"}},
                      RefusalCase{"object slot 14", {"set", kFile, "0/0", "14", "1"}},
                      RefusalCase{"negative slot", {"set", kFile, "0/0", "-1", "1"}},
                      RefusalCase{"letters", {"set", kFile, "0/0", "1", "abc"}},
                      RefusalCase{"empty text", {"set", kFile, "0/0", "1", ""}},
                      RefusalCase{"two commas", {"set", kFile, "0/0", "1", "1.2.3"}},
                      RefusalCase{"beyond float range", {"set", kFile, "0/0", "1", "1e39"}},
                      RefusalCase{"part out of range", {"set", kFile, "2/0", "1", "1"}},
                      RefusalCase{"object out of range", {"set", kFile, "0/2", "1", "1"}},
                      RefusalCase{"beyond float range after the options",
                                  {"set", kFile, "0/0", "1", "-1e39", "--json"}},
                      RefusalCase{"old object form", {"set", kFile, "0", "0", "1", "1"}},
                      RefusalCase{"separator by name", {"set", kFile, "0/0", "separator", "1"}},
                      RefusalCase{"part name on an object", {"set", kFile, "0/0", "v1", "1"}},
                      RefusalCase{"object name on a part", {"set", kFile, "0", "x", "1"}},
                      RefusalCase{"the window's caption", {"set", kFile, "0/0", "X", "1"}},
                      RefusalCase{"a name that is none", {"set", kFile, "0/0", "size3", "1"}}),
    CaseName{});

// Another program rewrites the file between the command's read and its write: here the first
// part gets a longer name, so every record after it moves and the old offsets fall into names.
using RewritingFileSystem = RewritesOnWritingOpen;

struct ChangedCase {
  std::string what;
  std::vector<std::string> arguments;
};

class SetOnAChangedFile : public ::testing::TestWithParam<ChangedCase> {};

TEST_P(SetOnAChangedFile, RefusesAndLeavesTheRewrittenFile) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", twoParts().bytes());
  CacheBuilder rewritten;
  rewritten.part({.name = "a much longer name", .objects = {{.name = "o"}, {.name = "p"}}})
      .parts(1, 2);
  RewritingFileSystem files(path, rewritten.bytes());

  const CliResult text = runCliHere(withPath(GetParam().arguments, path), files);
  EXPECT_EQ(readWholeFile(path), rewritten.bytes());
  static_cast<void>(folder.write("cache.bin", twoParts().bytes()));
  std::vector<std::string> json = withPath(GetParam().arguments, path);
  json.push_back("--json");
  const CliResult document = runCliHere(json, files);

  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(text.out.empty()) << text.out;
  EXPECT_EQ(text.err, "zelmora-cli: Файл изменён другой программой. Откройте его заново.\n");
  EXPECT_EQ(document.status, 1);
  EXPECT_EQ(document.json(), (nlohmann::json{{"error",
                                              {{"kind", "record-changed"},
                                               {"message",
                                                "Файл изменён другой программой. "
                                                "Откройте его заново."}}}}));
  EXPECT_EQ(readWholeFile(path), rewritten.bytes());
}

INSTANTIATE_TEST_SUITE_P(Cases, SetOnAChangedFile,
                         ::testing::Values(ChangedCase{"part", {"set", kFile, "1", "3", "12.5"}},
                                           ChangedCase{"object",
                                                       {"set", kFile, "1/1", "3", "12.5"}}),
                         CaseName{});

}  // namespace
}  // namespace zelmora::test
