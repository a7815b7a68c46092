// The files the commands write (export -o, map -o, --undo of apply and move): never one of
// their inputs, whatever name reaches it; written under a temporary name and put in place only
// when the command has succeeded, so that a failure leaves an existing file as it was; the undo
// file only for a batch that was saved; and a report to stdout that fails after a save says
// that the file was saved.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

const std::string kEdits = R"([{"address": "0/0", "slot": 0, "text": "123,5"}])";
const std::string kOldOutput = "an older output, to be kept\n";

// A folder with cache.bin (2 parts, 2 objects each), edits.json that changes one of its values,
// and old.txt and old.png, outputs of an earlier run.
struct Folder {
  TempDir dir;
  std::string bytes = CacheBuilder().parts(2, 2).bytes();
  std::string cache = dir.write("cache.bin", bytes);
  std::string edits = dir.write("edits.json", kEdits);
  std::string old = dir.write("old.txt", kOldOutput);
  std::string oldPicture = dir.write("old.png", kOldOutput);

  [[nodiscard]] std::string path(const std::string& name) const {
    return (dir.path() / name).string();
  }
  // Every file of the folder with its bytes, temporary files included.
  [[nodiscard]] std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      files[entry.path().filename().string()] = readWholeFile(entry.path().string());
    }
    return files;
  }
};

// Words of a command line: "CACHE", "EDITS", "OLD" and "OLD-PICTURE" stand for the folder's
// files, "SYMLINK" for a symbolic link to cache.bin, "HARDLINK" and "PICTURE-LINK" for hard
// links to it, "EDITS-LINK" for a hard link to edits.json, all made before the run.
struct SameFileCase {
  std::string what;
  std::vector<std::string> arguments;
};

std::vector<std::string> placed(std::vector<std::string> words, const Folder& folder) {
  const std::map<std::string, std::string> names = {{"CACHE", folder.cache},
                                                    {"EDITS", folder.edits},
                                                    {"OLD", folder.old},
                                                    {"OLD-PICTURE", folder.oldPicture},
                                                    {"PICTURE-LINK", folder.path("m.png")},
                                                    {"SYMLINK", folder.path("link.bin")},
                                                    {"HARDLINK", folder.path("hard.bin")},
                                                    {"EDITS-LINK", folder.path("hard.json")}};
  for (std::string& word : words) {
    if (const auto found = names.find(word); found != names.end()) {
      word = found->second;
    }
  }
  return words;
}

class OutputThatIsAnInput : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(OutputThatIsAnInput, IsRefusedAndNothingChanges) {
  const Folder folder;
  std::filesystem::create_symlink(folder.cache, folder.path("link.bin"));
  std::filesystem::create_hard_link(folder.cache, folder.path("hard.bin"));
  std::filesystem::create_hard_link(folder.cache, folder.path("m.png"));
  std::filesystem::create_hard_link(folder.edits, folder.path("hard.json"));
  const auto before = folder.contents();

  const CliResult result = runCli(placed(GetParam().arguments, folder));

  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_NE(result.err.find("тот же файл"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("ничего не записано"), std::string::npos) << result.err;
  EXPECT_EQ(folder.contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputThatIsAnInput,
    ::testing::ValuesIn(std::vector<SameFileCase>{
        {"undo over the file", {"apply", "CACHE", "EDITS", "--undo", "CACHE"}},
        {"undo over the edits", {"apply", "CACHE", "EDITS", "--undo", "EDITS"}},
        {"undo over a hard link to the edits", {"apply", "CACHE", "EDITS", "--undo", "EDITS-LINK"}},
        {"undo over a symbolic link", {"apply", "CACHE", "EDITS", "--undo", "SYMLINK"}},
        {"undo over a hard link", {"apply", "HARDLINK", "EDITS", "--undo", "CACHE"}},
        {"move's undo over the file", {"move", "CACHE", "1,0,0", "--undo", "SYMLINK"}},
        {"export over the file", {"export", "CACHE", "-o", "CACHE"}},
        {"export over a hard link", {"export", "CACHE", "-o", "HARDLINK"}},
        {"map over the file", {"map", "CACHE", "-o", "PICTURE-LINK"}},
    }),
    CaseName());

// The edits "[]": a batch that changes nothing, which used to succeed in writing its empty undo
// list over the file.
TEST(OutputThatIsAnInput, IsRefusedForABatchOfNoEditsToo) {
  const Folder folder;
  const std::string none = folder.dir.write("none.json", "[]");
  const auto before = folder.contents();

  const CliResult result = runCli({"apply", folder.cache, none, "--undo", folder.cache});

  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_EQ(folder.contents(), before);
}

// A command that fails leaves the output it names as it was, and no temporary file beside it.
struct FailureCase {
  std::string what;
  std::vector<std::string> arguments;
  int status;
};

class FailedCommand : public ::testing::TestWithParam<FailureCase> {};

TEST_P(FailedCommand, LeavesTheExistingOutputAsItWas) {
  const Folder folder;
  static_cast<void>(
      folder.dir.write("bad.json", R"([{"address": "9/9", "slot": 0, "text": "1"}])"));
  std::vector<std::string> arguments = placed(GetParam().arguments, folder);
  for (std::string& word : arguments) {
    if (word == "MISSING" || word == "BAD") {
      word = folder.path(word == "BAD" ? "bad.json" : "missing.bin");
    }
  }
  const auto before = folder.contents();

  const CliResult result = runCli(arguments);

  EXPECT_EQ(result.status, GetParam().status) << result.err;
  EXPECT_EQ(folder.contents(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedCommand,
    ::testing::ValuesIn(std::vector<FailureCase>{
        {"export of a missing file", {"export", "MISSING", "-o", "OLD"}, 1},
        {"map of a missing file", {"map", "MISSING", "-o", "OLD-PICTURE"}, 1},
        {"apply refused", {"apply", "CACHE", "BAD", "--undo", "OLD"}, 2},
        {"apply of a missing file", {"apply", "MISSING", "EDITS", "--undo", "OLD"}, 1},
    }),
    CaseName());

// A save that fails or is refused at its last step leaves no undo file, and an older one as it
// was.
struct SaveFailure {
  std::string what;
  FailingFileSystem::Call call;
  int n;
};

class FailedSave : public ::testing::TestWithParam<SaveFailure> {};

TEST_P(FailedSave, WritesNoUndoFile) {
  for (const bool older : {false, true}) {
    const Folder folder;
    if (!older) {
      std::filesystem::remove(folder.old);
    }
    const auto before = folder.contents();
    FailingFileSystem files;
    files.failCall(GetParam().call, GetParam().n);

    const CliResult result =
        runCliHere({"apply", folder.cache, folder.edits, "--undo", folder.old}, files);

    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_EQ(folder.contents(), before) << (older ? "over an older one" : "new");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedSave,
                         ::testing::ValuesIn(std::vector<SaveFailure>{
                             {"write of the copy", FailingFileSystem::Call::Write, 0},
                             {"flush of the copy", FailingFileSystem::Call::Sync, 0},
                             {"rename of the copy", FailingFileSystem::Call::Rename, 0},
                         }),
                         CaseName());

// Another program rewrites the file after apply read it: the save is refused as a changed file.
class RewrittenBeforeTheSave : public FileSystem {
 public:
  RewrittenBeforeTheSave(std::string path, std::string bytes)
      : m_path(std::move(path)), m_bytes(std::move(bytes)) {}

  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    if (mode == OpenMode::ReadWrite && path == m_path) {
      std::ofstream(m_path, std::ios::binary | std::ios::trunc) << m_bytes;
    }
    return FileSystem::system().open(path, mode);
  }

 private:
  std::string m_path;
  std::string m_bytes;
};

TEST(FailedSave, RefusedAsAChangedFileWritesNoUndoFile) {
  const Folder folder;
  std::filesystem::remove(folder.old);
  std::string rewritten = CacheBuilder().parts(2, 2).bytes();
  const std::int32_t at = CacheBuilder().parts(2, 2).objectValueOffset(0, 0);
  rewritten[static_cast<std::size_t>(at)] ^= 1;
  RewrittenBeforeTheSave files(std::filesystem::canonical(folder.cache).string(), rewritten);

  const CliResult result =
      runCliHere({"apply", folder.cache, folder.edits, "--undo", folder.old}, files);

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_FALSE(std::filesystem::exists(folder.old));
  EXPECT_EQ(readWholeFile(folder.cache), rewritten);
}

// The undo list on standard output would mix with the report there, and could not be flushed to
// the disk before the file is replaced.
TEST(UndoOption, RefusesStandardOutput) {
  const Folder folder;
  const auto before = folder.contents();

  const CliResult result = runCli({"apply", folder.cache, folder.edits, "--undo", "-"});

  EXPECT_EQ(result.status, 2) << result.err;
  EXPECT_NE(result.err.find("--undo"), std::string::npos) << result.err;
  EXPECT_EQ(folder.contents(), before);
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// A new output gets the permissions a plain creation gives; a replaced one keeps its own.
TEST(OutputFile, NewGetsTheUmasksModeAndReplacedKeepsItsOwn) {
  const Folder folder;
  std::filesystem::permissions(folder.old, std::filesystem::perms(0604));
  const mode_t before = ::umask(027);
  const CliResult created = runCli({"export", folder.cache, "-o", folder.path("new.csv")});
  const CliResult replaced = runCli({"export", folder.cache, "-o", folder.old});
  ::umask(before);

  ASSERT_EQ(created.status, 0) << created.err;
  ASSERT_EQ(replaced.status, 0) << replaced.err;
  struct stat status {};
  ASSERT_EQ(::stat(folder.path("new.csv").c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640U);
  ASSERT_EQ(::stat(folder.old.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0604U);
  EXPECT_EQ(readWholeFile(folder.old), readWholeFile(folder.path("new.csv")));
  EXPECT_EQ(folder.contents().size(), 5U) << "a temporary file stayed";
}

// An output the user may not write is not replaced through a folder they may write.
TEST(OutputFile, OneTheUserMayNotWriteIsNotReplacedThroughItsFolder) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to become another user";
  }
  const Folder folder;
  std::filesystem::permissions(folder.dir.path(), std::filesystem::perms::all);
  std::filesystem::permissions(folder.cache, std::filesystem::perms(0644));
  std::filesystem::permissions(folder.old, std::filesystem::perms(0644));
  const auto before = folder.contents();

  CliChild child({"export", folder.cache, "-o", folder.old}, kNobody);
  const CliResult result = child.wait();

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("Permission denied"), std::string::npos) << result.err;
  EXPECT_EQ(folder.contents(), before);
  struct stat status {};
  ASSERT_EQ(::stat(folder.old.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, 0U);
}

// A named pipe given as the output is written, not replaced by a file.
TEST(OutputFile, APipeIsWrittenInPlace) {
  const Folder folder;
  const std::string pipe = folder.path("pipe");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  std::thread reader([&] { received = readWholeFile(pipe); });

  const CliResult result = runCli({"export", folder.cache, "-o", pipe});
  reader.join();

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(received, runCli({"export", folder.cache}).out);
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
}

// Each command that saves, with stdout on /dev/full: the file is saved, the exit status is 1,
// and stderr says that only the report failed.
class ReportToAFullDisk : public ::testing::TestWithParam<SameFileCase> {};

TEST_P(ReportToAFullDisk, SaysThatTheFileWasSaved) {
  const Folder folder;

  const CliResult result = runCli(placed(GetParam().arguments, folder), Stdout::Full);

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(readWholeFile(folder.cache), folder.bytes);
  EXPECT_NE(result.err.find("не удалось записать в стандартный вывод"), std::string::npos)
      << result.err;
  EXPECT_NE(result.err.find("«" + folder.cache + "» сохранён"), std::string::npos) << result.err;
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportToAFullDisk,
                         ::testing::ValuesIn(std::vector<SameFileCase>{
                             {"set", {"set", "CACHE", "0/1", "0", "5"}},
                             {"set json", {"set", "--json", "CACHE", "0/1", "0", "5"}},
                             {"apply", {"apply", "CACHE", "EDITS"}},
                             {"apply json", {"apply", "--json", "CACHE", "EDITS"}},
                             {"move", {"move", "CACHE", "1,0,0"}},
                         }),
                         CaseName());

}  // namespace
}  // namespace zelmora::test
