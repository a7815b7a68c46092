// An apply ended by Ctrl-C or SIGTERM in the middle of its save removes its hidden temporary
// copy; a copy left by one killed otherwise is removed by the next apply on the file, which says
// so.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

const std::string kTemporaryPrefix = ".cache.bin.zelmora-";

std::vector<std::string> namesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Whether a temporary file of cache.bin appears in the folder within a few seconds.
bool temporaryAppears(const std::filesystem::path& folder) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    for (const std::string& name : namesIn(folder)) {
      if (name.starts_with(kTemporaryPrefix)) {
        return true;
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return false;
}

// The signal, and whether the apply writes an undo file: its temporary is removed too, and the
// undo file is not written for a save that did not happen.
class InterruptedApply : public ::testing::TestWithParam<std::tuple<int, bool>> {};

// The file is large enough (74 MB) for the copy and its flush to outlast the signal's way.
TEST_P(InterruptedApply, RemovesItsTemporaryCopyAndEndsByTheSignal) {
  const auto [signal, withUndo] = GetParam();
  const TempDir folder;
  const std::string path = (folder.path() / "cache.bin").string();
  writeUniformCache(path, 1000, 1000);
  const std::string edits =
      folder.write("edits.json", R"([{"address": "0/0", "slot": 0, "text": "123,5"}])");
  const std::string before = readWholeFile(path);
  std::vector<std::string> arguments = {"apply", path, edits};
  if (withUndo) {
    arguments.insert(arguments.end(), {"--undo", (folder.path() / "undo.json").string()});
  }

  CliChild child(arguments);
  ASSERT_TRUE(temporaryAppears(folder.path()));
  ::kill(child.pid(), signal);
  const CliResult result = child.wait();

  EXPECT_EQ(child.endingSignal(), signal) << result.status << " " << result.err;
  EXPECT_EQ(namesIn(folder.path()), (std::vector<std::string>{"cache.bin", "edits.json"}));
  EXPECT_TRUE(readWholeFile(path) == before);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedApply,
                         ::testing::Combine(::testing::Values(SIGINT, SIGTERM), ::testing::Bool()),
                         [](const auto& signalCase) {
                           return std::string(sigabbrev_np(std::get<0>(signalCase.param))) +
                                  (std::get<1>(signalCase.param) ? "WithUndo" : "");
                         });

// The id of a process that has ended.
pid_t endedProcess() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::_exit(0);
  }
  ::waitpid(pid, nullptr, 0);
  return pid;
}

TEST(LeftoverTemporary, OfAnEndedProcessIsRemovedByTheNextApplyWhichSaysSo) {
  const TempDir folder;
  CacheBuilder builder;
  builder.parts(1, 1);
  const std::string path = folder.write("cache.bin", builder.bytes());
  const std::string edits =
      folder.write("edits.json", R"([{"address": "0", "slot": 0, "text": "5"}])");
  const std::string ended = std::to_string(endedProcess());
  const std::string leftover = kTemporaryPrefix + ended + "-a1B2c3";
  const std::vector<std::string> kept = {
      kTemporaryPrefix + std::to_string(::getpid()) + "-a1B2c3",  // of a process that runs
      ".other.bin.zelmora-" + ended + "-a1B2c3",                  // of another file
      kTemporaryPrefix + "a1B2c3",                                // named otherwise
  };
  for (const std::string& name : kept) {
    static_cast<void>(folder.write(name, "kept"));
  }
  static_cast<void>(folder.write(leftover, builder.bytes()));

  const CliResult result = runCli({"apply", path, edits});

  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.err.find("удалён временный файл «" + (folder.path() / leftover).string()),
            std::string::npos)
      << result.err;
  std::vector<std::string> expected = kept;
  expected.insert(expected.end(), {"cache.bin", "edits.json"});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(namesIn(folder.path()), expected);
}

}  // namespace
}  // namespace zelmora::test
