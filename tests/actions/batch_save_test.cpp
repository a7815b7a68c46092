#include "actions/batch_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <span>

#include "actions/selection.h"
#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/file_error.h"
#include "model/part_table.h"
#include "model/record_check.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

constexpr std::uint32_t kNewBits = 0x3fc00000;  // 1.5, which no generated value is

struct Fixture {
  TempDir folder;
  CacheBuilder builder;
  std::string bytes;
  std::string path;
  PartTable table;

  Fixture() {
    builder.parts(3, 3);
    bytes = builder.bytes();
    path = folder.write("cache.bin", bytes);
    table = loadPartTable(path);
  }

  // A write into slot of object j of part k, checked against the generated value.
  [[nodiscard]] SlotWrite objectWrite(int k, int j, int slot, std::uint32_t bits) const {
    const auto& values =
        builder.specs()[static_cast<std::size_t>(k)].objects[static_cast<std::size_t>(j)].values;
    return {builder.objectValueOffset(k, j) + 4 * slot,
            std::bit_cast<std::uint32_t>(values[static_cast<std::size_t>(slot)]), bits};
  }

  [[nodiscard]] RecordDigest objectRecord(int k, int j) const {
    return recordDigest(selectPart(path, table, k).objects[static_cast<std::size_t>(j)]);
  }

  // A write into object 0/1 and one into object 2/2, with the records of both and their parts.
  [[nodiscard]] SaveBatch twoWrites() const {
    SaveBatch batch;
    batch.records = {recordDigest(table.entry(0)), objectRecord(0, 1), recordDigest(table.entry(2)),
                     objectRecord(2, 2)};
    batch.writes = {objectWrite(0, 1, 0, kNewBits), objectWrite(2, 2, 13, kNewBits)};
    return batch;
  }

  [[nodiscard]] std::string expectedAfter(const SaveBatch& batch) const {
    std::string after = bytes;
    for (const SlotWrite& write : batch.writes) {
      after.replace(static_cast<std::size_t>(write.offset), 4, bitsBytes(write.newBits));
    }
    return after;
  }

  // The folder holds the file and nothing else: no temporary file is left behind.
  [[nodiscard]] int folderEntries() const {
    return static_cast<int>(std::distance(std::filesystem::directory_iterator(folder.path()),
                                          std::filesystem::directory_iterator()));
  }
};

TEST(BatchSave, WritesExactlyItsSlotsAndKeepsThePermissionBits) {
  Fixture f;
  std::filesystem::permissions(f.path, std::filesystem::perms(0640));
  const SaveBatch batch = f.twoWrites();
  saveBatch(f.path, batch);
  EXPECT_EQ(readWholeFile(f.path), f.expectedAfter(batch));
  EXPECT_EQ(std::filesystem::status(f.path).permissions(), std::filesystem::perms(0640));
  EXPECT_EQ(f.folderEntries(), 1);
}

TEST(BatchSave, FollowsASymbolicLinkAndKeepsIt) {
  Fixture f;
  const auto link = f.folder.path() / "link.bin";
  std::filesystem::create_symlink(f.path, link);
  const SaveBatch batch = f.twoWrites();
  saveBatch(link.string(), batch);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readWholeFile(f.path), f.expectedAfter(batch));
}

// The copy goes in chunks of 1 MiB; object 1's slot 2, then its record, is put across the first
// boundary, and the saved file is as the batch makes it.
TEST(BatchSave, WritesAndChecksAcrossTheCopysChunks) {
  constexpr std::int32_t kChunk = 1 << 20;
  const auto build = [](std::size_t tail) {
    PartSpec part{.name = "p"};
    part.objects.push_back({.name = "a", .tail = std::string(tail, '\0')});
    part.objects.push_back({.name = "b"});
    CacheBuilder builder;
    builder.part(part);
    return builder;
  };
  for (const std::int32_t across :
       {build(0).objectValueOffset(0, 1) + 8, build(0).objectOffset(0, 1) + 5}) {
    const CacheBuilder builder = build(static_cast<std::size_t>(kChunk - 2 - across));
    TempDir folder;
    std::string bytes = builder.bytes();
    const std::string path = folder.write("cache.bin", bytes);
    const PartTable table = loadPartTable(path);
    SaveBatch batch;
    batch.records = {recordDigest(table.entry(0)),
                     recordDigest(selectPart(path, table, 0).objects[1])};
    ASSERT_LT(batch.records[1].recordOffset, kChunk);
    for (const int slot : {0, 1, 2, 3, 13}) {
      batch.writes.push_back({builder.objectValueOffset(0, 1) + 4 * slot, 0, kNewBits});
      bytes.replace(static_cast<std::size_t>(batch.writes.back().offset), 4, bitsBytes(kNewBits));
    }
    saveBatch(path, batch);
    EXPECT_EQ(readWholeFile(path), bytes);
    // Again on the saved file, where the slots hold the batch's bits: only the digest differs.
    for (SlotWrite& write : batch.writes) {
      write.oldBits = kNewBits;
    }
    batch.records[1].nameHash ^= 1;
    EXPECT_THROW(saveBatch(path, batch), RecordChanged);
    EXPECT_EQ(readWholeFile(path), bytes);
  }
}

enum class Outcome { BatchRefused, RecordChanged, RecordPastEnd };

struct Refusal {
  std::string what;
  std::function<void(const Fixture&, SaveBatch&)> change;
  Outcome outcome;
};

const std::vector<Refusal> kRefusals = {
    {"writes out of order",
     [](const Fixture&, SaveBatch& b) { std::swap(b.writes[0], b.writes[1]); },
     Outcome::BatchRefused},
    {"overlapping writes",
     [](const Fixture&, SaveBatch& b) { b.writes[1].offset = b.writes[0].offset + 2; },
     Outcome::BatchRefused},
    {"records out of order",
     [](const Fixture&, SaveBatch& b) { std::swap(b.records[2], b.records[3]); },
     Outcome::BatchRefused},
    {"write across the end",
     [](const Fixture& f, SaveBatch& b) {
       b.writes[1].offset = static_cast<std::int32_t>(f.bytes.size()) - 2;
     },
     Outcome::BatchRefused},
    {"write past the end",
     [](const Fixture& f, SaveBatch& b) {
       b.writes[1].offset = static_cast<std::int32_t>(f.bytes.size()) + 4;
     },
     Outcome::RecordPastEnd},
    {"part name digest", [](const Fixture&, SaveBatch& b) { b.records[2].nameHash ^= 1; },
     Outcome::RecordChanged},
    {"object size", [](const Fixture&, SaveBatch& b) { ++b.records[3].size; },
     Outcome::RecordChanged},
    {"object name length", [](const Fixture&, SaveBatch& b) { --b.records[1].nameLength; },
     Outcome::RecordChanged},
    {"record past the copied end",
     [](const Fixture& f, SaveBatch& b) {
       b.records[3].recordOffset = static_cast<std::int32_t>(f.bytes.size());
     },
     Outcome::RecordChanged},
    {"slot no longer holds its old bits",
     [](const Fixture&, SaveBatch& b) { b.writes[1].oldBits ^= 1; }, Outcome::RecordChanged},
};

class BatchSaveRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(BatchSaveRefuses, AndLeavesTheFileAndTheFolderAsTheyWere) {
  Fixture f;
  SaveBatch batch = f.twoWrites();
  GetParam().change(f, batch);
  switch (GetParam().outcome) {
    case Outcome::BatchRefused:
      EXPECT_THROW(saveBatch(f.path, batch), BatchRefused);
      break;
    case Outcome::RecordChanged:
      EXPECT_THROW(saveBatch(f.path, batch), RecordChanged);
      break;
    case Outcome::RecordPastEnd:
      try {
        saveBatch(f.path, batch);
        ADD_FAILURE() << "saved";
      } catch (const CacheError& error) {
        EXPECT_EQ(error.kind(), CacheErrorKind::RecordPastEnd);
      }
      break;
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_EQ(f.folderEntries(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchSaveRefuses, ::testing::ValuesIn(kRefusals), CaseName());

// The real file system, which writes bytes into the original just before the save opens its
// temporary file: another program's change between the read of the records and the copy.
class RewritingFileSystem : public FileSystem {
 public:
  RewritingFileSystem(std::string path, std::int32_t offset, std::string bytes)
      : m_path(std::move(path)), m_offset(offset), m_bytes(std::move(bytes)) {}

  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    if (mode == OpenMode::ReadWrite && !m_done) {
      m_done = true;
      const std::unique_ptr<PlatformFile> original =
          FileSystem::system().open(m_path, OpenMode::ReadWrite);
      original->writeAt(m_offset, std::as_bytes(std::span(m_bytes)));
    }
    return FileSystem::system().open(path, mode);
  }

 private:
  std::string m_path;
  std::int32_t m_offset;
  std::string m_bytes;
  bool m_done = false;
};

struct Rewrite {
  std::string what;
  std::function<std::int32_t(const CacheBuilder&)> offset;
  std::string bytes;
};

class BatchSaveSeesARewrite : public ::testing::TestWithParam<Rewrite> {};

// Only the records' digests tell these apart: every written slot still holds its old bits.
TEST_P(BatchSaveSeesARewrite, AndReplacesNothing) {
  Fixture f;
  const std::int32_t offset = GetParam().offset(f.builder);
  RewritingFileSystem rewriting(f.path, offset, GetParam().bytes);
  std::string rewritten = f.bytes;
  rewritten.replace(static_cast<std::size_t>(offset), GetParam().bytes.size(), GetParam().bytes);

  EXPECT_THROW(saveBatch(f.path, f.twoWrites(), rewriting), RecordChanged);
  EXPECT_EQ(readWholeFile(f.path), rewritten);
  EXPECT_EQ(f.folderEntries(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSaveSeesARewrite,
    ::testing::Values(
        // "object 2" becomes "object X": same length, same size field.
        Rewrite{"object name", [](const CacheBuilder& b) { return b.objectOffset(2, 2) + 8 + 7; },
                "X"},
        Rewrite{"object size", [](const CacheBuilder& b) { return b.objectOffset(0, 1); },
                bitsBytes(0x7fff)},
        Rewrite{"part name", [](const CacheBuilder& b) { return b.partOffset(0) + 8; }, "P"}),
    CaseName());

// A program that takes no lock renames another file over the original while the save works on
// its copy: the save sees that the name no longer names the file it opened.
class ReplacingFileSystem : public FileSystem {
 public:
  ReplacingFileSystem(const Fixture& f, std::string bytes) : m_f(f), m_bytes(std::move(bytes)) {}

  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    return FileSystem::system().open(path, mode);
  }

  void giveAttributes(const std::string& path, const FileAttributes& attributes) override {
    FileSystem::giveAttributes(path, attributes);
    std::filesystem::rename(m_f.folder.write("other.bin", m_bytes), m_f.path);
  }

 private:
  const Fixture& m_f;
  std::string m_bytes;
};

TEST(BatchSave, AFileReplacedMeanwhileIsNotReplacedAgain) {
  Fixture f;
  const std::string other = f.bytes + "other";
  ReplacingFileSystem replacing(f, other);
  EXPECT_THROW(saveBatch(f.path, f.twoWrites(), replacing), RecordChanged);
  EXPECT_EQ(readWholeFile(f.path), other);
  EXPECT_EQ(f.folderEntries(), 1);
}

struct Need {
  std::string what;
  FailingFileSystem::Call call;
  int error;
  std::string says;  // what the message says beyond the step and the reason; empty for nothing
};

class BatchSaveSaysWhatItNeeds : public ::testing::TestWithParam<Need> {};

// apply needs room for a whole copy and a folder it may write, where set needs neither: a
// failure for want of them says so, and every failure names the user's file and the step.
TEST_P(BatchSaveSaysWhatItNeeds, WhenThatIsTheReason) {
  const Need& need = GetParam();
  Fixture f;
  FailingFileSystem failing;
  failing.failCall(need.call, 0, need.error);
  try {
    saveBatch(f.path, f.twoWrites(), failing);
    ADD_FAILURE() << "saved";
  } catch (const FileError& error) {
    const std::string message = error.what();
    EXPECT_TRUE(message.starts_with("«" + f.path + "» не сохранён: не удалось ")) << message;
    EXPECT_NE(message.find(systemReason(need.error)), std::string::npos) << message;
    EXPECT_EQ(message.find(".zelmora-"), std::string::npos) << message;
    for (const std::string hint : {"свободное место", "папка, доступная для записи"}) {
      EXPECT_EQ(message.find(hint) != std::string::npos, hint == need.says) << message;
    }
    if (need.says == "свободное место") {
      EXPECT_NE(message.find("(" + std::to_string(f.bytes.size()) + " байт)"), std::string::npos)
          << message;
    }
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_EQ(f.folderEntries(), 1);
}

using Call = FailingFileSystem::Call;
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchSaveSaysWhatItNeeds,
    ::testing::Values(
        Need{"disk full on a write", Call::Write, ENOSPC, "свободное место"},
        Need{"quota on the flush", Call::Sync, EDQUOT, "свободное место"},
        Need{"folder not writable", Call::CreateTemporary, EACCES, "папка, доступная для записи"},
        Need{"read-only file system", Call::CreateTemporary, EROFS, "папка, доступная для записи"},
        Need{"another failure of a write", Call::Write, EIO, ""},
        Need{"a failed rename", Call::Rename, EXDEV, ""}),
    CaseName());

constexpr uid_t kNobody = 65534;

// An access control list in the form the system keeps it in system.posix_acl_access: the owner
// may read and write, user 1234 and the group read, others nothing, as the mode 0640 says.
std::string accessControlList() {
  constexpr std::uint32_t kNoId = 0xffffffff;
  std::string list = int32Bytes(2);
  const auto entry = [&list](std::uint16_t tag, std::uint16_t permissions, std::uint32_t id) {
    list += int32Bytes(static_cast<std::int32_t>(tag | permissions << 16));
    list += int32Bytes(static_cast<std::int32_t>(id));
  };
  entry(0x01, 6, kNoId);  // the owner
  entry(0x02, 4, 1234);   // one named user
  entry(0x04, 4, kNoId);  // the group
  entry(0x10, 4, kNoId);  // the mask
  entry(0x20, 0, kNoId);  // others
  return list;
}

std::string extendedAttribute(const std::string& path, const char* name) {
  std::string value(4096, '\0');
  const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
  value.resize(size < 0 ? 0 : static_cast<std::size_t>(size));
  return value;
}

TEST(BatchSave, KeepsTheOwnerTheGroupTheModeAndEveryExtendedAttribute) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to give the file to another user";
  }
  Fixture f;
  ASSERT_EQ(::chown(f.path.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::chmod(f.path.c_str(), 0640), 0);
  const std::string list = accessControlList();
  ASSERT_EQ(::setxattr(f.path.c_str(), "user.zelmora-test", "kept", 4, 0), 0);
  ASSERT_EQ(::setxattr(f.path.c_str(), "system.posix_acl_access", list.data(), list.size(), 0), 0);
  const std::string listHeld = extendedAttribute(f.path, "system.posix_acl_access");
  ASSERT_FALSE(listHeld.empty());

  const SaveBatch batch = f.twoWrites();
  saveBatch(f.path, batch);

  EXPECT_EQ(readWholeFile(f.path), f.expectedAfter(batch));
  struct stat after {};
  ASSERT_EQ(::stat(f.path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, kNobody);
  EXPECT_EQ(after.st_gid, kNobody);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
  EXPECT_EQ(extendedAttribute(f.path, "user.zelmora-test"), "kept");
  EXPECT_EQ(extendedAttribute(f.path, "system.posix_acl_access"), listHeld);
}

// A new version would be a new file, and the other names would keep the old content.
TEST(BatchSave, RefusesAFileWithSeveralNamesAndSaysWhy) {
  Fixture f;
  const auto other = f.folder.path() / "other name.bin";
  std::filesystem::create_hard_link(f.path, other);
  try {
    saveBatch(f.path, f.twoWrites());
    ADD_FAILURE() << "saved";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("жёстких ссылок на файл — 2"), std::string::npos)
        << error.what();
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_EQ(std::filesystem::hard_link_count(other), 2u);
  EXPECT_EQ(f.folderEntries(), 2);
}

// A user who may write another user's file but not give files away: the new version would be
// theirs, so the save refuses. The save runs in a child that has become that user.
TEST(BatchSave, RefusesWhenTheOwnerCannotBeKept) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "needs root, to become another user";
  }
  Fixture f;
  std::filesystem::permissions(f.folder.path(), std::filesystem::perms::all);
  std::filesystem::permissions(f.path, std::filesystem::perms(0666));
  const SaveBatch batch = f.twoWrites();
  const pid_t child = ::fork();
  if (child == 0) {
    int status = 2;
    if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      try {
        saveBatch(f.path, batch);
        status = 0;
      } catch (const FileError& error) {
        status = std::string(error.what()).find("владельца") != std::string::npos ? 1 : 3;
      } catch (...) {
        status = 4;
      }
    }
    ::_exit(status);
  }
  int wait = 0;
  ASSERT_EQ(::waitpid(child, &wait, 0), child);
  EXPECT_TRUE(WIFEXITED(wait));
  EXPECT_EQ(WEXITSTATUS(wait), 1);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  struct stat after {};
  ASSERT_EQ(::stat(f.path.c_str(), &after), 0);
  EXPECT_EQ(after.st_uid, 0u);
  EXPECT_EQ(f.folderEntries(), 1);
}

}  // namespace
}  // namespace zelmora::test
