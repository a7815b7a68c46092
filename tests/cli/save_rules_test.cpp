// What set and apply refuse alike: a slot that does not lie wholly inside the file, and a file
// that the user may not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

struct EndCase {
  std::string what;
  int cutAfter;  // the file ends this many bytes after part 0's value block starts
  int slot;
  bool written;
};

class SlotAtTheEnd : public ::testing::TestWithParam<EndCase> {};

// set writes 4 bytes in place and apply a copy, but neither writes a slot that reaches past the
// end of the file, nor grows it.
TEST_P(SlotAtTheEnd, IsWrittenBySetAndApplyOnlyWhollyInsideTheFile) {
  const EndCase& c = GetParam();
  CacheBuilder builder;
  builder.parts(1, 0);
  const std::string bytes =
      builder.bytesCutAt(static_cast<std::size_t>(builder.partValueOffset(0) + c.cutAfter));
  const std::string slot = std::to_string(c.slot);
  const TempDir folder;
  const std::string edits =
      folder.write("edits.json", "[{\"address\": \"0\", \"slot\": " + slot + ", \"text\": \"5\"}]");
  for (const std::string command : {"set", "apply"}) {
    SCOPED_TRACE(command);
    const std::string path = folder.write("cut.bin", bytes);
    const CliResult result =
        command == "set" ? runCli({"set", path, "0", slot, "5"}) : runCli({"apply", path, edits});
    if (c.written) {
      EXPECT_EQ(result.status, 0) << result.err;
      EXPECT_EQ(readWholeFile(path).size(), bytes.size());
      EXPECT_NE(readWholeFile(path), bytes);
      continue;
    }
    // set's is the file's error (1), apply's a refused batch (2): nothing written either way.
    EXPECT_EQ(result.status, command == "set" ? 1 : 2) << result.err;
    EXPECT_NE(result.err.find("за концом файла"), std::string::npos) << result.err;
    EXPECT_EQ(readWholeFile(path), bytes);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SlotAtTheEnd,
                         ::testing::Values(EndCase{"slot ending at the end", 20, 4, true},
                                           EndCase{"slot starting at the end", 16, 4, false},
                                           EndCase{"slot cut short", 18, 4, false},
                                           EndCase{"slot past the end", 12, 4, false}),
                         CaseName());

// A user who may write the folder but not the file: set cannot write it in place, and apply does
// not replace it through the folder either.
TEST(SaveRights, AFileTheUserMayNotWriteIsNotReplacedThroughItsFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to become another user";
  }
  CacheBuilder builder;
  builder.parts(1, 1);
  const std::string bytes = builder.bytes();
  const TempDir folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const std::string edits =
      folder.write("edits.json", R"([{"address": "0", "slot": 0, "text": "5"}])");
  for (const std::string command : {"set", "apply"}) {
    SCOPED_TRACE(command);
    const std::string path = folder.write("cache.bin", bytes);
    std::filesystem::permissions(path, std::filesystem::perms(0644));
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(before.st_uid, 0u);

    CliChild child(command == "set" ? std::vector<std::string>{"set", path, "0", "0", "5"}
                                    : std::vector<std::string>{"apply", path, edits},
                   kNobody);
    const CliResult result = child.wait();

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, 0u);
    EXPECT_EQ(readWholeFile(path), bytes);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              2);
  }
}

// A file the user may write in a folder they may not: set writes it in place, apply says that
// it needs a folder it may write.
TEST(SaveRights, ApplyNeedsAFolderItMayWriteWhereSetDoesNot) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to become another user";
  }
  CacheBuilder builder;
  builder.parts(1, 1);
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  const std::string edits =
      folder.write("edits.json", R"([{"address": "0", "slot": 0, "text": "5"}])");
  std::filesystem::permissions(path, std::filesystem::perms(0666));
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0555));

  CliChild apply({"apply", path, edits}, kNobody);
  const CliResult applied = apply.wait();
  EXPECT_EQ(applied.status, 1) << applied.err;
  EXPECT_NE(applied.err.find("«" + path + "» не сохранён"), std::string::npos) << applied.err;
  EXPECT_NE(applied.err.find("Permission denied"), std::string::npos) << applied.err;
  EXPECT_NE(applied.err.find("папка, доступная для записи"), std::string::npos) << applied.err;
  EXPECT_EQ(applied.err.find(".zelmora-"), std::string::npos) << applied.err;
  EXPECT_EQ(readWholeFile(path), builder.bytes());

  CliChild set({"set", path, "0", "0", "5"}, kNobody);
  const CliResult written = set.wait();
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_NE(readWholeFile(path), builder.bytes());
}

}  // namespace
}  // namespace zelmora::test
