// export then apply of the unedited export changes no byte of any damaged file that opens, in
// every table and style. The commands run in this process: a few thousand of them.
#include <gtest/gtest.h>

#include "model/file_system.h"
#include "tests/cli/cli_process.h"
#include "tests/properties/damaged_files.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

TEST(ApplyRoundTrip, TheUnchangedExportOfEveryDamagedFileWritesNothing) {
  const std::vector<std::vector<std::string>> styles = {
      {}, {"--ru"}, {"--format", "json"}, {"--table", "parts"}};
  FileSystem& files = FileSystem::system();
  int opened = 0;
  for (const DamagedFile& damaged : damagedFiles()) {
    const TempDir folder;
    const std::string path = folder.write("cache.bin", damaged.bytes);
    if (runCliHere({"parts", path}, files).status != 0) {
      continue;
    }
    ++opened;
    for (const std::vector<std::string>& style : styles) {
      std::vector<std::string> arguments = {"export", path, "-o",
                                            (folder.path() / "export").string()};
      arguments.insert(arguments.end(), style.begin(), style.end());
      const CliResult exported = runCliHere(arguments, files);
      ASSERT_EQ(exported.status, 0) << damaged.what << ": " << exported.err;
      const CliResult applied =
          runCliHere({"apply", path, (folder.path() / "export").string()}, files);
      ASSERT_EQ(applied.status, 0) << damaged.what << ": " << applied.err;
      EXPECT_NE(applied.out.find("Нечего менять"), std::string::npos) << damaged.what;
      ASSERT_EQ(readWholeFile(path), damaged.bytes) << damaged.what;
    }
  }
  EXPECT_GT(opened, 0);
}

}  // namespace
}  // namespace zelmora::test
