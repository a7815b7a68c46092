/*
 * Checks the parts command against a cache whose part names are awkward and against one with no
 * parts. The builder supplies the expected offsets and sizes, so the tests compare the listing
 * with the bytes actually written. JSON must give names as they are, while the table must stay at
 * one line per entry. In both caches the list closes with an end entry placed at the file's
 * length.
 */
#include <gtest/gtest.h>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// "Дом" in code page 1251, then a name cut by a zero byte, then one with a line break.
CacheBuilder namedParts() {
  CacheBuilder builder;
  // The second name is built with an explicit length of 4, since a plain literal would stop at the
  // zero byte and lose the C.
  builder.part({.name = "\xC4\xEE\xEC", .objects = {{.name = "a"}, {.name = "b"}}})
      .part({.name = std::string("AB\0C", 4)})
      .part({.name = "two\nlines", .objects = {{.name = "c"}}});
  return builder;
}

TEST(PartsCommand, ListsEveryEntryWithTheEndEntryLast) {
  const CacheBuilder builder = namedParts();
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"parts", "--json", path});

  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = result.json();
  EXPECT_EQ(document["partCount"], 3);
  ASSERT_EQ(document["entries"].size(), 4u);
  // The name shown ends at the zero byte, "AB", while nameLength stays the 4 bytes stored. "Дом"
  // is 3 bytes in the file and 6 in UTF-8, and again the file's count is expected. The line break
  // passes into JSON unchanged.
  const std::vector<std::string> names = {"Дом", "AB", "two\nlines"};
  const std::vector<int> objectCounts = {2, 0, 1};
  for (int k = 0; k < 3; ++k) {
    const nlohmann::json& entry = document["entries"][static_cast<std::size_t>(k)];
    EXPECT_EQ(entry, (nlohmann::json{
                         {"index", k},
                         {"offset", builder.partOffset(k)},
                         {"size", builder.partRecordSize(k)},
                         {"nameLength", builder.specs()[static_cast<std::size_t>(k)].name.size()},
                         {"name", names[static_cast<std::size_t>(k)]},
                         {"valueOffset", builder.partValueOffset(k)},
                         {"objectCount", objectCounts[static_cast<std::size_t>(k)]},
                         {"end", false}}));
  }
  // The end entry has no record of its own: it starts where the file ends, has size 0, and its
  // valueOffset is still worked out as 8 past its offset.
  const auto length = static_cast<std::int32_t>(builder.bytes().size());
  EXPECT_EQ(document["entries"][3], (nlohmann::json{{"index", 3},
                                                    {"offset", length},
                                                    {"size", 0},
                                                    {"nameLength", 0},
                                                    {"name", ""},
                                                    {"valueOffset", length + 8},
                                                    {"objectCount", 0},
                                                    {"end", true}}));
}

TEST(PartsCommand, ReadableTableHasOneLinePerEntry) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", namedParts().bytes());

  const CliResult result = runCli({"parts", path});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.err.empty());
  // A count line, the heading, three parts and the end entry: the line break in a name is
  // not let through.
  EXPECT_EQ(std::count(result.out.begin(), result.out.end(), '\n'), 6) << result.out;
  EXPECT_NE(result.out.find("Частей: 3"), std::string::npos);
  EXPECT_NE(result.out.find("Дом"), std::string::npos);
  // The three bytes are U+FFFD in UTF-8, the replacement character that stands in the table for
  // the line break.
  EXPECT_NE(result.out.find("two\xEF\xBF\xBDlines"), std::string::npos);
}

TEST(PartsCommand, FileWithoutPartsHasOnlyTheEndEntry) {
  const TempDir folder;
  // These 12 bytes are the whole file, so the end entry is at offset 12 and its valueOffset is 12
  // + 8 = 20.
  const std::string path = folder.write("cache.bin", "ZELMORA-TEST");

  const nlohmann::json document = runCli({"parts", "--json", path}).json();

  EXPECT_EQ(document["partCount"], 0);
  ASSERT_EQ(document["entries"].size(), 1u);
  EXPECT_EQ(document["entries"][0]["valueOffset"], 20);
  EXPECT_EQ(document["entries"][0]["end"], true);
}

}  // namespace
}  // namespace zelmora::test
