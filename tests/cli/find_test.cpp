#include <gtest/gtest.h>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

ObjectSpec at(float x, float y, float z) {
  ObjectSpec object{.name = "o"};
  object.values[0] = x;
  object.values[1] = y;
  object.values[2] = z;
  return object;
}

// Four parts, n = 5 entries; a pass without a match ends at trunc(2415 / 5 * 4) = 1932.
CacheBuilder positions() {
  CacheBuilder builder;
  builder.part({.name = "a", .objects = {at(1, 2, 3), at(10, 10, 10), at(1, 2, 4)}})
      .part({.name = "b", .objects = {at(-1, -2, -3)}})
      .part({.name = "c"})
      .part({.name = "d", .objects = {at(1.5f, 2, 3), at(1, 2, 3)}});
  return builder;
}

using Matches = std::vector<std::pair<int, int>>;

struct FindCase {
  std::string what;
  std::vector<std::string> boxes;  // X, Y, Z, TOL
  Matches matches;
};

class FindPass : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindPass, ReportsEveryMatchInFileOrder) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", positions().bytes());
  std::vector<std::string> arguments = {"find", "--json", path};
  arguments.insert(arguments.end(), GetParam().boxes.begin(), GetParam().boxes.end());

  const CliResult result = runCli(arguments);

  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = result.json();
  Matches matches;
  for (const nlohmann::json& match : document["matches"]) {
    matches.emplace_back(match["part"].get<int>(), match["object"].get<int>());
  }
  EXPECT_EQ(matches, GetParam().matches);
  EXPECT_EQ(document["finalProgressWidth"], 1932);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FindPass,
    ::testing::Values(FindCase{"exact", {"1", "2", "3", "0"}, {{0, 0}, {3, 1}}},
                      FindCase{
                          "tolerance one", {"1", "2", "3", "1"}, {{0, 0}, {0, 2}, {3, 0}, {3, 1}}},
                      FindCase{"negative coordinates", {"-1", "-2", "-3", "0"}, {{1, 0}}},
                      FindCase{"leading numbers", {"1abc", "2,9", "3.0", "0"}, {{0, 0}, {3, 1}}},
                      FindCase{"negative tolerance", {"1", "2", "3", "-5"}, {}},
                      FindCase{"no number is 0",
                               {"x", "y", "z", "20"},
                               {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {3, 0}, {3, 1}}}),
    CaseName{});

TEST(FindCommand, GivesTheBoundsAsBits) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", positions().bytes());

  const nlohmann::json document = runCli({"find", "--json", path, "1", "-2", "0.5", "1"}).json();

  EXPECT_EQ(document["bounds"], (nlohmann::json{{"x", {"00000000", "40000000"}},
                                                {"y", {"c0400000", "bf800000"}},
                                                {"z", {"bf000000", "3fc00000"}}}));
}

// The listing of part 0 fails at its second object, so the window has no row for the first
// one either; the search still meets it, and find says so.
TEST(FindCommand, ReportsAMatchTheWindowCannotSelect) {
  ObjectSpec broken = at(1, 2, 3);
  broken.nameLength = -1;
  CacheBuilder builder;
  builder.part({.name = "a", .objects = {at(1, 2, 3), broken}})
      .part({.name = "b", .objects = {at(1, 2, 3)}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult listing = runCli({"objects", path, "0"});
  const nlohmann::json document = runCli({"find", "--json", path, "1", "2", "3", "0"}).json();

  EXPECT_EQ(listing.status, 1);
  EXPECT_EQ(document["matches"],
            (nlohmann::json{{{"part", 0}, {"object", 0}}, {{"part", 1}, {"object", 0}}}));
}

TEST(FindCommand, ReadableFormListsTheMatches) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", positions().bytes());

  const CliResult result = runCli({"find", path, "1", "2", "3", "0"});

  ASSERT_EQ(result.status, 0) << result.err;
  for (const char* text : {"Найдено: 2", "Ширина полосы после прохода: 1932", "40400000"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text << " in\n" << result.out;
  }
}

}  // namespace
}  // namespace zelmora::test
