// --name on every command that picks objects: the same glob, in any letter case of Latin and
// Cyrillic, picks the same objects whether they are listed, found, exported, drawn or moved.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

using Addresses = std::set<std::string>;

// Puts the same 1, 2, 3 in the first three slots of whatever object it makes, so the objects of
// this cache differ by name and address but not by these values. When find is asked for 1, 2, 3,
// only the name can then keep an object out of the result.
ObjectSpec at123(std::string name) {
  ObjectSpec object{.name = std::move(name)};
  object.values[0] = 1;
  object.values[1] = 2;
  object.values[2] = 3;
  return object;
}

// Names are code page 1251 bytes: Ель, ель малая, Oak, ELM in part 0 (Forest), ЕЛЬ, oak tree,
// Дом in part 1 (Поле).
CacheBuilder namedObjects() {
  CacheBuilder builder;
  builder
      .part({.name = "Forest",
             .objects = {at123("\xC5\xEB\xFC"), at123("\xE5\xEB\xFC \xEC\xE0\xEB\xE0\xFF"),
                         at123("Oak"), at123("ELM")}})
      .part({.name = "\xCF\xEE\xEB\xE5",
             .objects = {at123("\xC5\xCB\xDC"), at123("oak tree"), at123("\xC4\xEE\xEC")}});
  return builder;
}

// picked holds addresses as "part/index", both counted from 0 in the order the builder adds them.
// Being a set, it compares which objects were picked and not their order.
struct NameCase {
  std::string pattern;
  Addresses picked;
};

// The patterns are UTF-8 while the names in the file are code page 1251, so a Cyrillic match also
// needs the conversion between them. A pattern must cover the whole name: "ЕЛЬ" picks 0/0 and 1/0
// but not "ель малая" at 0/1, which needs the star. The set "[дO]*" mixes a Cyrillic and a Latin
// letter. "сосна" picks nothing, and the commands must still exit 0.
const NameCase kCases[] = {
    {"ель*", {"0/0", "0/1", "1/0"}},
    {"ЕЛЬ", {"0/0", "1/0"}},
    {"oak*", {"0/2", "1/1"}},
    {"e?m", {"0/3"}},
    {"[дO]*", {"0/2", "1/1", "1/2"}},
    {"*", {"0/0", "0/1", "0/2", "0/3", "1/0", "1/1", "1/2"}},
    {"сосна", {}},
};

class NameFilter : public ::testing::TestWithParam<NameCase> {
 protected:
  void SetUp() override { m_path = m_folder.write("cache.bin", namedObjects().bytes()); }

  // Adds --name with the case's pattern behind the command's own arguments and parses stdout as
  // JSON. The status is checked with EXPECT because ASSERT can't be used in a function that
  // returns a value.
  [[nodiscard]] nlohmann::json run(std::vector<std::string> arguments) const {
    arguments.insert(arguments.end(), {"--name", GetParam().pattern});
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    return result.json();
  }

  TempDir m_folder;
  std::string m_path;
};

TEST_P(NameFilter, ObjectsListsOnlyTheMatchingObjects) {
  Addresses listed;
  // The command lists one part per run and gives only the object's index, so the part is put in
  // front here to form the address.
  for (const std::string part : {"0", "1"}) {
    const nlohmann::json document = run({"objects", "--json", m_path, part});
    for (const nlohmann::json& object : document["objects"]) {
      listed.insert(part + "/" + std::to_string(object["index"].get<int>()));
    }
  }
  EXPECT_EQ(listed, GetParam().picked);

  const CliResult text = runCli({"objects", m_path, "1", "--name", GetParam().pattern});
  ASSERT_EQ(text.status, 0) << text.err;
  // The text form must count the matches and not the whole part: "ель*" picks only 1/0 here, so
  // the line reads 1 although part 1 has three objects. The line break in the searched text keeps
  // 1 from matching 12.
  const auto inPart1 = std::count_if(GetParam().picked.begin(), GetParam().picked.end(),
                                     [](const std::string& a) { return a.starts_with("1/"); });
  EXPECT_NE(text.out.find("Объектов: " + std::to_string(inPart1) + "\n"), std::string::npos)
      << text.out;
}

TEST_P(NameFilter, FindReportsOnlyTheMatchingMatches) {
  Addresses found;
  // All seven objects hold these values, which the "*" case confirms by expecting each of them
  // back.
  const nlohmann::json document = run({"find", "--json", m_path, "1", "2", "3", "0.5"});
  for (const nlohmann::json& match : document["matches"]) {
    found.insert(std::to_string(match["part"].get<int>()) + "/" +
                 std::to_string(match["object"].get<int>()));
  }
  EXPECT_EQ(found, GetParam().picked);
}

TEST_P(NameFilter, ExportWritesOnlyTheMatchingRows) {
  Addresses json;
  const nlohmann::json document = run({"export", "--format", "json", m_path});
  for (const nlohmann::json& row : document["rows"]) {
    json.insert(row["address"].get<std::string>());
  }
  EXPECT_EQ(json, GetParam().picked);

  // A CSV table of objects is formatted on threads of its own.
  const CliResult csv = runCli({"export", m_path, "--name", GetParam().pattern});
  ASSERT_EQ(csv.status, 0) << csv.err;
  std::istringstream lines(csv.out);
  std::string line;
  // Drops the header line, which would otherwise be taken for an address.
  std::getline(lines, line);
  Addresses rows;
  while (std::getline(lines, line)) {
    // The first two cells are the part and the object. For a line starting "0,2," the commas are
    // at 1 and 3, which gives "0" and "2", so "0/2". Commas in later cells, such as a name, don't
    // matter.
    const std::size_t first = line.find(',');
    const std::size_t second = line.find(',', first + 1);
    rows.insert(line.substr(0, first) + "/" + line.substr(first + 1, second - first - 1));
  }
  EXPECT_EQ(rows, GetParam().picked);
}

TEST_P(NameFilter, MapDrawsOnlyTheMatchingObjects) {
  const std::string picture = (m_folder.path() / "map.svg").string();
  const nlohmann::json summary = run({"map", "--json", m_path, "-o", picture});
  // The picture goes to the file and the summary to stdout. With no match both counts must be 0,
  // and the command still succeeds.
  EXPECT_EQ(summary["listed"], GetParam().picked.size());
  EXPECT_EQ(summary["drawn"], GetParam().picked.size());
}

TEST_P(NameFilter, MoveShiftsOnlyTheMatchingObjects) {
  const CliResult result =
      runCli({"move", "--json", "--dry-run", m_path, "1,0,0", "--name", GetParam().pattern});
  ASSERT_EQ(result.status, 0) << result.err;
  Addresses moved;
  const nlohmann::json document = result.json();
  // The set keeps one address however many changes are reported for an object.
  for (const nlohmann::json& change : document["changes"]) {
    moved.insert(change["address"].get<std::string>());
  }
  EXPECT_EQ(moved, GetParam().picked) << result.out;
}

INSTANTIATE_TEST_SUITE_P(Patterns, NameFilter, ::testing::ValuesIn(kCases));

TEST(NameFilterParts, ExportOfThePartsTableKeepsThePartsOfThatName) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", namedObjects().bytes());
  // Part rows have the bare part index as their address. "ель" matches objects but no part, so the
  // table must be empty: here the pattern is held against the names of the parts, not of the
  // objects in them.
  const struct {
    std::string pattern;
    Addresses picked;
  } cases[] = {{"ПОЛЕ", {"1"}}, {"f*", {"0"}}, {"ель", {}}};
  for (const auto& [pattern, picked] : cases) {
    const CliResult result =
        runCli({"export", "--table", "parts", "--format", "json", path, "--name", pattern});
    ASSERT_EQ(result.status, 0) << result.err;
    Addresses rows;
    const nlohmann::json document = result.json();
    for (const nlohmann::json& row : document["rows"]) {
      rows.insert(row["address"].get<std::string>());
    }
    EXPECT_EQ(rows, picked) << pattern;
  }
}

}  // namespace
}  // namespace zelmora::test
