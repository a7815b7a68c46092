// Writers at once on one file: each of set and apply takes the file's lock for its whole
// read-check-write, so no change is lost. One that waited on a file that another renamed a new
// version over writes into the new version, after checking against it; one that waits too long
// gives up and writes nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/cli/cli_child.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_on_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// The lock another writer holds: flock on a descriptor of the test's own.
class HeldLock {
 public:
  explicit HeldLock(const std::string& path)
      : m_descriptor(::open(path.c_str(), O_RDWR | O_CLOEXEC)) {
    if (m_descriptor < 0 || ::flock(m_descriptor, LOCK_EX) != 0) {
      throw std::runtime_error("cannot lock " + path);
    }
  }
  ~HeldLock() { release(); }
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;

  void release() {
    if (m_descriptor >= 0) {
      ::close(m_descriptor);
      m_descriptor = -1;
    }
  }

 private:
  int m_descriptor;
};

// Whether zelmora-cli, process pid, has the file open for writing within a few seconds. A
// writer opens the file so just before it takes the lock, so from then on it waits on that very
// file.
bool opensForWriting(pid_t pid, const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) {
    return false;
  }
  const std::filesystem::path process = "/proc/" + std::to_string(pid);
  const std::filesystem::path program = std::filesystem::canonical(ZELMORA_CLI);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    std::error_code error;
    // Until the exec, the child holds the test's own descriptors.
    if (std::filesystem::read_symlink(process / "exe", error) != program) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      continue;
    }
    for (const auto& entry : std::filesystem::directory_iterator(process / "fd", error)) {
      struct stat opened {};
      if (::stat(entry.path().c_str(), &opened) != 0 || opened.st_dev != file.st_dev ||
          opened.st_ino != file.st_ino) {
        continue;
      }
      std::ifstream info(process / "fdinfo" / entry.path().filename());
      std::string word;
      while (info >> word) {
        if (word == "flags:") {
          unsigned flags = 0;
          info >> std::oct >> flags;
          if ((flags & O_ACCMODE) == O_RDWR) {
            return true;
          }
          break;
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// Two parts of two objects each, with the edits the cases make: slot 0 of object 0/0 and of
// object 0/1.
struct Files : CacheOnDisk {
  [[nodiscard]] std::int32_t slotOf(int object) const {
    return builder.objectValueOffset(0, object);
  }
  // An apply of value into slot 0 of object 0/object.
  [[nodiscard]] std::vector<std::string> apply(int object, const std::string& value) const {
    const std::string name = "edits-" + std::to_string(object) + "-" + value + ".json";
    return {"apply", path,
            folder.write(name, "[{\"address\": \"0/" + std::to_string(object) +
                                   "\", \"slot\": 0, \"text\": \"" + value + "\"}]")};
  }
  [[nodiscard]] std::vector<std::string> set(int object, const std::string& value) const {
    return {"set", path, "0/" + std::to_string(object), "0", value};
  }
  // Renames a new version over the file, as another writer's apply does.
  void replaceWith(const std::string& newBytes) const {
    std::filesystem::rename(folder.write("other.bin", newBytes), path);
  }
};

std::string withValue(std::string bytes, std::int32_t offset, float value) {
  bytes.replace(static_cast<std::size_t>(offset), 4, floatBytes(value));
  return bytes;
}

// A writer that cannot get the lock in a few seconds says why, exits 1 and writes nothing.
TEST(ConcurrentSave, AWriterThatCannotGetTheLockGivesUpAndWritesNothing) {
  const Files f;
  HeldLock lock(f.path);
  // Both wait at once, so the test waits once.
  CliChild set(f.set(0, "5"));
  CliChild apply(f.apply(1, "7"));
  for (CliChild* child : {&set, &apply}) {
    const CliResult result = child->wait();
    EXPECT_EQ(result.status, 1) << result.err;
    EXPECT_NE(result.err.find("файл записывает другая программа"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(f.path), std::string::npos) << result.err;
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

struct WaitCase {
  std::string what;
  bool apply;       // else set
  int otherObject;  // whose slot 0 the other writer's new version changes to 9
  bool lands;       // else refused, as the file was changed under the edit
};

class AWriterThatWaited : public ::testing::TestWithParam<WaitCase> {};

// The other writer holds the lock while this one waits on the file, renames a new version over
// it and lets go: this one then opens the new version and checks its edit against it.
TEST_P(AWriterThatWaited, OnAReplacedFileChecksAndWritesTheNewVersion) {
  const WaitCase& c = GetParam();
  const Files f;
  const std::string newVersion = withValue(f.bytes, f.slotOf(c.otherObject), 9.0f);
  HeldLock lock(f.path);
  CliChild child(c.apply ? f.apply(0, "5") : f.set(0, "5"));
  EXPECT_TRUE(opensForWriting(child.pid(), f.path));
  f.replaceWith(newVersion);
  lock.release();
  const CliResult result = child.wait();

  if (c.lands) {
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(readWholeFile(f.path), withValue(newVersion, f.slotOf(0), 5.0f));
    return;
  }
  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_NE(result.err.find("изменён другой программой"), std::string::npos) << result.err;
  EXPECT_EQ(readWholeFile(f.path), newVersion);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AWriterThatWaited,
    ::testing::Values(WaitCase{"set beside the other edit", false, 1, true},
                      // set checks records but not the value it overwrites, as without a wait.
                      WaitCase{"set over the other edit", false, 0, true},
                      WaitCase{"apply beside the other edit", true, 1, true},
                      WaitCase{"apply over the other edit", true, 0, false}),
    CaseName());

// Two applies of different slots at once both land, whichever goes first. In the first round
// both wait on the lock of the test and start together; then they race on their own.
TEST(ConcurrentSave, TwoAppliesOfDifferentSlotsBothLand) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Files f;
    auto lock = round == 0 ? std::make_unique<HeldLock>(f.path) : nullptr;
    CliChild first(f.apply(0, "5"));
    CliChild second(f.apply(1, "7"));
    if (lock) {
      EXPECT_TRUE(opensForWriting(first.pid(), f.path));
      EXPECT_TRUE(opensForWriting(second.pid(), f.path));
      lock->release();
    }
    for (CliChild* child : {&first, &second}) {
      const CliResult result = child->wait();
      EXPECT_EQ(result.status, 0) << result.err;
    }
    EXPECT_EQ(readWholeFile(f.path),
              withValue(withValue(f.bytes, f.slotOf(0), 5.0f), f.slotOf(1), 7.0f));
  }
}

}  // namespace
}  // namespace zelmora::test
