/*
 * Runs the objects command on small built caches and compares its output with what the builder
 * knows about the bytes. One test checks the whole JSON document of a part: its 19 values and each
 * object's place in the file. The other makes the listing fail midway and checks that the JSON and
 * text forms report the same error, on stdout and stderr respectively.
 */
#include <gtest/gtest.h>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

TEST(ObjectsCommand, GivesThePartsValuesAndItsListing) {
  PartValues values{};
  // Both numbers are exact in binary, so the expected bits and texts involve no rounding: 1.5 is
  // 3fc00000 and -2.25 is c0100000. They sit in a middle slot and in the last one.
  values[3] = 1.5f;
  values[18] = -2.25f;
  CacheBuilder builder;
  // A filler part comes first, so the part under test has index 1 and its offsets depend on the
  // records before it.
  builder.parts(1, 1).part({.name = "p",
                            .values = values,
                            .objects = {{.name = "first"}, {.name = "\xEF\xE5\xED\xFC"}}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"objects", "--json", path, "1"});

  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = result.json();
  EXPECT_EQ(document["part"], 1);
  ASSERT_EQ(document["values"].size(), 19u);
  EXPECT_EQ(document["values"][0],
            (nlohmann::json{
                {"slot", 0}, {"column", "v1"}, {"bits", "00000000"}, {"text", "0"}, {"value", 0}}));
  EXPECT_EQ(
      document["values"][3],
      (nlohmann::json{
          {"slot", 3}, {"column", "v4"}, {"bits", "3fc00000"}, {"text", "1,5"}, {"value", 1.5}}));
  EXPECT_EQ(document["values"][18], (nlohmann::json{{"slot", 18},
                                                    {"column", "v19"},
                                                    {"bits", "c0100000"},
                                                    {"text", "-2,25"},
                                                    {"value", -2.25}}));
  ASSERT_EQ(document["objects"].size(), 2u);
  // The second name is 4 bytes in the file but 8 in the UTF-8 output; nameLength must count the
  // file's bytes.
  const std::vector<std::string> names = {"first", "пень"};
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(document["objects"][static_cast<std::size_t>(j)],
              (nlohmann::json{{"index", j},
                              {"offset", builder.objectOffset(1, j)},
                              {"size", builder.objectRecordSize(1, j)},
                              {"nameLength", j == 0 ? 5 : 4},
                              {"name", names[static_cast<std::size_t>(j)]},
                              {"valueOffset", builder.objectValueOffset(1, j)}}));
  }
}

TEST(ObjectsCommand, AFailedListingIsTheErrorObject) {
  CacheBuilder builder;
  // The first object is sound and the second claims a length of -1, so the error appears after one
  // object could already have been listed.
  builder.part({.name = "p", .objects = {{.name = "ok"}, {.name = "bad", .nameLength = -1}}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult json = runCli({"objects", "--json", path, "0"});
  const CliResult text = runCli({"objects", path, "0"});

  EXPECT_EQ(json.status, 1);
  const nlohmann::json document = json.json();
  // The error is the only member: no half-made list of objects may stand beside it.
  ASSERT_EQ(document.size(), 1u);
  EXPECT_EQ(document["error"]["kind"], "negative-name-length");
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(text.out.empty()) << text.out;
  EXPECT_EQ(text.err, "zelmora-cli: " + document["error"]["message"].get<std::string>() + "\n");
}

}  // namespace
}  // namespace zelmora::test
