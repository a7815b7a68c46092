/*
 * Checks dump against the narrower commands run on the same file: its document must equal what
 * parts, objects and values give when put together. A part whose objects can't be listed does not
 * stop the dump but carries its error in place of its objects. The JSON tests compare whole
 * entries, while the readable form is only searched for pieces of text.
 */
#include <gtest/gtest.h>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// For commands that must succeed. A wrong status is recorded but does not stop the test, so the
// output is parsed in any case.
nlohmann::json jsonOf(const std::vector<std::string>& arguments) {
  const CliResult result = runCli(arguments);
  EXPECT_EQ(result.status, 0) << result.err;
  return result.json();
}

// dump is parts, then objects of every part, then values of every object, in one document.
TEST(DumpCommand, IsWhatTheOtherCommandsSayInOneDocument) {
  CacheBuilder builder;
  // Makes four parts, 0 to 3, the last without objects, to cover an empty list.
  builder.parts(3, 2).part({.name = "empty"});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const nlohmann::json dump = jsonOf({"dump", "--json", path});
  const nlohmann::json parts = jsonOf({"parts", "--json", path});

  EXPECT_EQ(dump["partCount"], parts["partCount"]);
  EXPECT_EQ(dump["entries"], parts["entries"]);
  ASSERT_EQ(dump["parts"].size(), 4u);
  for (int k = 0; k < 4; ++k) {
    const std::string part = std::to_string(k);
    // The expected part is the document of objects, with the values of each object added from a
    // call of its own. Comparing it whole also catches a key that only dump writes.
    nlohmann::json expected = jsonOf({"objects", "--json", path, part});
    for (std::size_t j = 0; j < expected["objects"].size(); ++j) {
      expected["objects"][j]["values"] =
          jsonOf({"values", "--json", path, part + "/" + std::to_string(j)})["values"];
    }
    EXPECT_EQ(dump["parts"][static_cast<std::size_t>(k)], expected) << "part " << k;
  }
  EXPECT_TRUE(dump["parts"][3]["objects"].empty());
}

TEST(DumpCommand, AFailedListingBecomesThatPartsError) {
  CacheBuilder builder;
  // The broken part is number 1, between two good ones, so the test sees that the dump goes on
  // after a failure.
  builder.parts(1, 1)
      .part({.name = "bad", .objects = {{.name = "o", .nameLength = -1}}})
      .parts(1, 1);
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"dump", "--json", path});
  const CliResult objects = runCli({"objects", "--json", path, "1"});

  // The dump as a whole succeeds although one part failed.
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json dump = result.json();
  ASSERT_EQ(dump["parts"].size(), 3u);
  // The entry has these two keys and no others, and its error is the same object that the objects
  // command gives for this part.
  EXPECT_EQ(dump["parts"][1], (nlohmann::json{{"part", 1}, {"error", objects.json()["error"]}}));
  EXPECT_EQ(dump["parts"][1]["error"]["kind"], "negative-name-length");
  EXPECT_EQ(dump["parts"][0]["objects"].size(), 1u);
  EXPECT_EQ(dump["parts"][2]["objects"].size(), 1u);
}

TEST(DumpCommand, ReadableFormShowsEveryPartAndTheFailedOne) {
  CacheBuilder builder;
  builder.parts(1, 2).part({.name = "bad", .objects = {{.name = "o", .nameLength = -1}}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult result = runCli({"dump", path});

  ASSERT_EQ(result.status, 0) << result.err;
  // Part 0 has its count and its objects, and part 1 its heading and then the kind of its error.
  // The order of the pieces is not checked.
  for (const char* text : {"Частей: 2", "Часть 0: part 0", "Объектов: 2", "object 1",
                           "Часть 1: bad", "ошибка (negative-name-length)"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text << " in\n" << result.out;
  }
}

}  // namespace
}  // namespace zelmora::test
