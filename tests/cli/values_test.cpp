/*
 * Runs the values command on cache files built in a temporary folder and checks what it prints.
 * Each test builds the bytes, writes them, runs the command with a part index or a part/object
 * pair, and checks the exit status before reading the output. Two tests compare slots of the JSON
 * form; the third checks the plain table.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

TEST(ValuesCommand, PartValuesKeepTheirBits) {
  PartValues values{};
  // The low 23 bits of 0x7fc00001 are 0x400001, the number expected inside NaN(...). JSON has no
  // NaN, so value is expected to be null while bits and text carry the payload.
  values[0] = std::bit_cast<float>(0x7fc00001u);  // a NaN with a payload
  values[1] = 12.5f;
  CacheBuilder builder;
  builder.part({.name = "p", .values = values, .objects = {{.name = "o"}}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"values", "--json", path, "0"});

  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = result.json();
  EXPECT_EQ(document["part"], 0);
  EXPECT_TRUE(document["object"].is_null());
  ASSERT_EQ(document["values"].size(), 19u);
  EXPECT_EQ(document["values"][0], (nlohmann::json{{"slot", 0},
                                                   {"column", "v1"},
                                                   {"bits", "7fc00001"},
                                                   {"text", "NaN(0x400001)"},
                                                   {"value", nullptr}}));
  // The text form uses a decimal comma, while value stays a JSON number.
  EXPECT_EQ(
      document["values"][1],
      (nlohmann::json{
          {"slot", 1}, {"column", "v2"}, {"bits", "41480000"}, {"text", "12,5"}, {"value", 12.5}}));
}

TEST(ValuesCommand, ObjectValuesIncludeTheSeparator) {
  ObjectValues values{};
  values[0] = -1.0f;
  // Four different bytes, so a swapped byte order in the bits field would show.
  values[10] = std::bit_cast<float>(0x01020304u);
  values[13] = 7.0f;
  CacheBuilder builder;
  // The generated part takes index 0, so the one added here is part 1 and its object y is 1/1.
  builder.parts(1, 2).part(
      {.name = "p", .objects = {{.name = "x"}, {.name = "y", .values = values}}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"values", "--json", path, "1/1"});

  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = result.json();
  EXPECT_EQ(document["part"], 1);
  EXPECT_EQ(document["object"], 1);
  ASSERT_EQ(document["values"].size(), 14u);
  EXPECT_EQ(
      document["values"][0],
      (nlohmann::json{
          {"slot", 0}, {"column", "x"}, {"bits", "bf800000"}, {"text", "-1"}, {"value", -1}}));
  EXPECT_EQ(document["values"][10]["slot"], 10);
  EXPECT_EQ(document["values"][10]["column"], "separator");
  EXPECT_EQ(document["values"][10]["bits"], "01020304");
  EXPECT_EQ(document["values"][13]["text"], "7");
}

TEST(ValuesCommand, ReadableTableNamesTheSlots) {
  CacheBuilder builder;
  builder.parts(1, 1);
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"values", path, "0/0"});

  ASSERT_EQ(result.status, 0) << result.err;
  // A title, the heading and the 14 slots, each by its number and its column name in the
  // export, never by the window's captions, three of which are alike.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 16) << result.out;
  // The leading line break ties each match to the start of a row, and the padding fixes the number
  // to a width of four.
  for (const char* row : {"\n   3  rot0 ", "\n  10  separator ", "\n  12  size2_1 "}) {
    EXPECT_NE(result.out.find(row), std::string::npos) << row << " in\n" << result.out;
  }
  EXPECT_EQ(result.out.find("Размер"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace zelmora::test
