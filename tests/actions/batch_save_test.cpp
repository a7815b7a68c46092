#include "actions/batch_save.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <bit>
#include <filesystem>
#include <functional>

#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/part_table.h"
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

  // Parts 0 and 2 with a write into an object of each.
  [[nodiscard]] SaveBatch twoWrites() const {
    SaveBatch batch;
    batch.parts = {table.entry(0), table.entry(2)};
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

TEST(BatchSave, WritesASlotThatStraddlesTheCopysChunks) {
  // The copy goes in chunks of 1 MiB; object 1's slot 2 is put across the first boundary.
  constexpr std::int32_t kChunk = 1 << 20;
  const auto build = [](std::size_t tail) {
    PartSpec part{.name = "p"};
    part.objects.push_back({.name = "a", .tail = std::string(tail, '\0')});
    part.objects.push_back({.name = "b"});
    CacheBuilder builder;
    builder.part(part);
    return builder;
  };
  const std::int32_t slot2 = build(0).objectValueOffset(0, 1) + 8;
  const CacheBuilder builder = build(static_cast<std::size_t>(kChunk - 2 - slot2));
  ASSERT_EQ(builder.objectValueOffset(0, 1) + 8, kChunk - 2);
  TempDir folder;
  std::string bytes = builder.bytes();
  const std::string path = folder.write("cache.bin", bytes);
  SaveBatch batch;
  batch.parts = {loadPartTable(path).entry(0)};
  for (const int slot : {0, 1, 2, 3, 13}) {
    batch.writes.push_back({builder.objectValueOffset(0, 1) + 4 * slot, 0, kNewBits});
    bytes.replace(static_cast<std::size_t>(batch.writes.back().offset), 4, bitsBytes(kNewBits));
  }
  saveBatch(path, batch);
  EXPECT_EQ(readWholeFile(path), bytes);
}

struct Refusal {
  std::string what;
  std::function<void(const Fixture&, SaveBatch&)> change;
  bool recordChanged;  // RecordChanged, else BatchRefused
};

const std::vector<Refusal> kRefusals = {
    {"writes out of order",
     [](const Fixture&, SaveBatch& b) { std::swap(b.writes[0], b.writes[1]); }, false},
    {"overlapping writes",
     [](const Fixture&, SaveBatch& b) { b.writes[1].offset = b.writes[0].offset + 2; }, false},
    {"write past the end",
     [](const Fixture& f, SaveBatch& b) {
       b.writes[1].offset = static_cast<std::int32_t>(f.bytes.size()) - 2;
     },
     false},
    {"part record renamed", [](const Fixture&, SaveBatch& b) { b.parts[1].name = "other"; }, true},
    {"slot no longer holds its old bits",
     [](const Fixture&, SaveBatch& b) { b.writes[1].oldBits ^= 1; }, true},
};

class BatchSaveRefuses : public ::testing::TestWithParam<Refusal> {};

TEST_P(BatchSaveRefuses, AndLeavesTheFileAndTheFolderAsTheyWere) {
  Fixture f;
  SaveBatch batch = f.twoWrites();
  GetParam().change(f, batch);
  if (GetParam().recordChanged) {
    EXPECT_THROW(saveBatch(f.path, batch), RecordChanged);
  } else {
    EXPECT_THROW(saveBatch(f.path, batch), BatchRefused);
  }
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_EQ(f.folderEntries(), 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchSaveRefuses, ::testing::ValuesIn(kRefusals), CaseName());

// Every platform call the save makes fails in turn: each failure is a CacheError, the original
// keeps every byte, no opening stays open and no temporary file is left.
TEST(BatchSave, EveryFailedCallLeavesTheOriginalUntouched) {
  using Call = FailingFileSystem::Call;
  Fixture f;
  FailingFileSystem counting;
  saveBatch(f.path, f.twoWrites(), counting);
  const std::string after = readWholeFile(f.path);
  for (const Call call : {Call::Open, Call::Length, Call::Read, Call::Write, Call::Sync}) {
    ASSERT_GT(counting.calls(call), 0);
    for (int n = 0; n < counting.calls(call); ++n) {
      const std::string original = f.bytes;
      f.folder.write("cache.bin", original);
      FailingFileSystem failing;
      failing.failCall(call, n);
      EXPECT_THROW(saveBatch(f.path, f.twoWrites(), failing), CacheError)
          << "call kind " << static_cast<int>(call) << " number " << n;
      EXPECT_EQ(readWholeFile(f.path), original);
      EXPECT_EQ(failing.openFiles(), 0);
      EXPECT_EQ(f.folderEntries(), 1);
    }
  }
  EXPECT_NE(after, f.bytes);
}

}  // namespace
}  // namespace zelmora::test
