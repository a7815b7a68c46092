// Every platform call of a load, a count, a selection, a save and a coordinate search (with the
// selections of its match) made to fail in turn: each failure raises CacheError and leaves no
// opening behind, and a failed save changes no byte outside its slots. Then every call of a batch
// save, whose failures also leave the original whole and no temporary file behind.
#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <variant>

#include "actions/batch_save.h"
#include "actions/open_file.h"
#include "actions/selection.h"
#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/cache_file.h"
#include "model/file_error.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "model/record_check.h"
#include "model/value_blocks.h"
#include "search/coordinate_search.h"
#include "tests/properties/model_search_host.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora {

// Lets a failure name the kind instead of printing a number.
static std::ostream& operator<<(std::ostream& out, FileErrorKind kind) {
  return out << "file " << kindName(kind);
}

namespace {

using test::CacheBuilder;
using test::FailingFileSystem;
using test::TempDir;
using Call = FailingFileSystem::Call;

constexpr Call kCalls[] = {Call::Open, Call::Length, Call::Read, Call::Write, Call::Sync};
constexpr const char* kCallNames[] = {"open", "length", "read", "write", "sync"};
constexpr int kSelectedPart = 1;
constexpr int kSelectedObject = 2;

// A file of several read windows, so that a walk makes more than one read call.
CacheBuilder largeFile() {
  CacheBuilder builder;
  builder.parts(300, 20);
  return builder;
}

struct Session {
  std::string path;
  PartTable table;
  ObjectCounts counts;
  ObjectList objects;  // of kSelectedPart
};

std::vector<SlotText> boxTexts(ValueBlockKind kind) {
  std::vector<SlotText> texts;
  for (const int slot : savedSlots(kind)) {
    texts.push_back({slot, std::to_string(slot) + ",25"});
  }
  return texts;
}

struct Operation {
  const char* what;
  std::function<void(const Session&, FileSystem&)> run;
  bool writes = false;
};

const Operation kOperations[] = {
    {"load",
     [](const Session& s, FileSystem& fs) { static_cast<void>(loadPartTable(s.path, fs)); }},
    {"count", [](const Session& s,
                 FileSystem& fs) { static_cast<void>(countObjects(s.path, s.table, fs)); }},
    {"part selection",
     [](const Session& s, FileSystem& fs) {
       static_cast<void>(selectPart(s.path, s.table, kSelectedPart, fs));
     }},
    {"object selection",
     [](const Session& s, FileSystem& fs) {
       static_cast<void>(
           selectObject(s.path, s.objects.at(static_cast<std::size_t>(kSelectedObject)), fs));
     }},
    {"part save",
     [](const Session& s, FileSystem& fs) {
       const std::vector<SlotText> texts = boxTexts(ValueBlockKind::Part);
       ASSERT_FALSE(saveSlotTexts(s.path, {.part = s.table.entry(kSelectedPart)}, texts, fs));
     },
     true},
    {"object save",
     [](const Session& s, FileSystem& fs) {
       const std::vector<SlotText> texts = boxTexts(ValueBlockKind::Object);
       const SaveRecords records{.part = s.table.entry(kSelectedPart),
                                 .object = s.objects.at(static_cast<std::size_t>(kSelectedObject))};
       ASSERT_FALSE(saveSlotTexts(s.path, records, texts, fs));
     },
     true},
    {"coordinate search",
     [](const Session& s, FileSystem& fs) {
       // The position of the selected object, which the generated values give it.
       test::ModelSearchHost host(s.path, s.table, fs);
       SearchCursor cursor;
       const SearchResult result = searchNext(
           s.path, s.table, s.counts, {"1002", "1002.0625", "1002.125", "0"}, cursor, host, fs);
       if (result.error) {
         throw *result.error;
       }
       ASSERT_EQ(result.outcome, SearchOutcome::Found);
       ASSERT_EQ(result.part, kSelectedPart);
       ASSERT_EQ(result.object, kSelectedObject);
     }},
};

// The bytes that no save may change: everything but the slots of the saved blocks.
std::string outsideSlots(std::string bytes, const CacheBuilder& builder) {
  auto blank = [&bytes](std::int32_t offset, int count) {
    bytes.replace(static_cast<std::size_t>(offset), static_cast<std::size_t>(count),
                  static_cast<std::size_t>(count), '\0');
  };
  blank(builder.partValueOffset(kSelectedPart), 76);
  const std::int32_t object = builder.objectValueOffset(kSelectedPart, kSelectedObject);
  blank(object, 40);
  blank(object + 44, 12);
  return bytes;
}

class FaultInjectionTest : public ::testing::TestWithParam<Operation> {};

TEST_P(FaultInjectionTest, EveryFailedCallRaisesCacheErrorAndClosesEveryOpening) {
  const CacheBuilder builder = largeFile();
  const std::string original = builder.bytes();
  TempDir dir;
  Session session{.path = dir.write("cache.bin", original)};
  OpenedFile opened = openFile(session.path);
  session.table = std::move(opened.table);
  session.counts = std::move(opened.counts);
  session.objects = selectPart(session.path, session.table, kSelectedPart).objects;
  const int descriptors = test::openDescriptorCount();

  int points = 0;
  for (std::size_t c = 0; c < std::size(kCalls); ++c) {
    // Call n fails; once the operation gets through, it makes fewer than n + 1 such calls.
    for (int n = 0;; ++n) {
      ASSERT_LT(n, 10000) << kCallNames[c];
      dir.write("cache.bin", original);
      FailingFileSystem fileSystem;
      fileSystem.failCall(kCalls[c], n);
      const std::optional<CacheErrorKind> kind =
          test::cacheErrorKind([&] { GetParam().run(session, fileSystem); });
      EXPECT_EQ(fileSystem.openFiles(), 0) << kCallNames[c] << " " << n;
      EXPECT_EQ(test::openDescriptorCount(), descriptors) << kCallNames[c] << " " << n;
      const std::string after = test::readWholeFile(session.path);
      EXPECT_EQ(outsideSlots(after, builder), outsideSlots(original, builder))
          << kCallNames[c] << " " << n;
      if (!kind) {
        EXPECT_EQ(fileSystem.calls(kCalls[c]), n) << kCallNames[c];
        break;
      }
      EXPECT_EQ(*kind,
                kCalls[c] == Call::Open ? CacheErrorKind::CannotOpen : CacheErrorKind::IoError)
          << kCallNames[c] << " " << n;
      ++points;
    }
  }
  std::cout << GetParam().what << ": " << points << " fault points\n";
  // Every operation opens, takes the length and reads; a save also writes and flushes.
  EXPECT_GE(points, GetParam().writes ? 5 : 3);
}

INSTANTIATE_TEST_SUITE_P(Operations, FaultInjectionTest, ::testing::ValuesIn(kOperations),
                         test::CaseName());

// The batch save's calls. The copy goes 1 MiB at a time: object 0/0's tail puts object 0/1 in a
// second chunk, so that reads and writes fail with part of the temporary file written.
constexpr std::size_t kPastOneChunk = (1 << 20) + 100;

struct BatchFile {
  TempDir folder;
  CacheBuilder builder;
  std::string bytes;
  std::string path;
  SaveBatch batch;
  std::string saved;  // the bytes after the batch

  BatchFile() {
    test::PartSpec big{.name = "big"};
    big.objects.push_back({.name = "a", .tail = std::string(kPastOneChunk, '\0')});
    big.objects.push_back({.name = "b"});
    builder.part(big).parts(2, 2);
    bytes = builder.bytes();
    saved = bytes;
    path = folder.write("cache.bin", bytes);
    const PartTable table = loadPartTable(path);
    const ObjectList objects = selectPart(path, table, 0).objects;
    batch.records = {recordDigest(table.entry(0)), recordDigest(objects[0]),
                     recordDigest(objects[1]), recordDigest(table.entry(1))};
    const auto& parts = builder.specs();
    write(builder.objectValueOffset(0, 0), parts[0].objects[0].values[0]);
    write(builder.objectValueOffset(0, 1) + 4 * 3, parts[0].objects[1].values[3]);
    write(builder.partValueOffset(1), parts[1].values[0]);
    EXPECT_GT(batch.writes[1].offset, 1 << 20);
  }

  void write(std::int32_t offset, float old) {
    constexpr std::uint32_t kNewBits = 0x3fc00000;  // 1.5, which no generated value is
    batch.writes.push_back({offset, std::bit_cast<std::uint32_t>(old), kNewBits});
    saved.replace(static_cast<std::size_t>(offset), 4, test::bitsBytes(kNewBits));
  }

  // The names in the folder besides cache.bin: the temporary files left behind.
  [[nodiscard]] std::vector<std::string> leftBehind() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
      if (entry.path().filename() != "cache.bin") {
        names.push_back(entry.path().filename().string());
      }
    }
    return names;
  }
};

// What a save raised: nothing, or the kind of its error, of either class.
using SaveError = std::variant<std::monostate, CacheErrorKind, FileErrorKind>;

struct SaveOutcome {
  SaveError error;
  std::string message;
};

SaveOutcome saveOutcome(const std::function<void()>& save) {
  try {
    save();
  } catch (const CacheError& error) {
    return {error.kind(), error.what()};
  } catch (const FileError& error) {
    return {error.kind(), error.what()};
  }
  return {};
}

struct SaveFault {
  const char* what;
  Call call;
  SaveError raises;
  // The rename went through before the call failed: the file is the new version.
  bool replaced = false;
  // What the first call raises when not raises: the open of the original is the file model's.
  std::optional<SaveError> firstRaises;
};

const SaveFault kSaveFaults[] = {
    {"open", Call::Open, FileErrorKind::CannotOpen, false, CacheErrorKind::CannotOpen},
    {"length", Call::Length, FileErrorKind::IoError},
    {"read", Call::Read, FileErrorKind::IoError},
    {"write", Call::Write, FileErrorKind::IoError},
    {"sync", Call::Sync, FileErrorKind::IoError},
    {"status", Call::Status, FileErrorKind::IoError},
    {"resolve", Call::Resolve, FileErrorKind::CannotOpen},
    {"attributes", Call::Attributes, FileErrorKind::CannotOpen},
    {"create temporary", Call::CreateTemporary, FileErrorKind::CannotOpen},
    {"give attributes", Call::GiveAttributes, FileErrorKind::IoError},
    {"copy extended attributes", Call::CopyExtendedAttributes, FileErrorKind::IoError},
    {"rename", Call::Rename, FileErrorKind::IoError},
    {"sync folder", Call::SyncFolder, FileErrorKind::IoError, true},
};

class BatchSaveFault : public ::testing::TestWithParam<SaveFault> {};

// Each call of the kind fails in turn, once with the removal of the temporary file working and
// once with it failing too: then the temporary file stays, if it was made and not yet renamed.
// Every message names the user's file, never the hidden temporary one, and no offset 0.
TEST_P(BatchSaveFault, RaisesItsErrorKeepsTheOriginalAndLeavesNoTemporaryFile) {
  const SaveFault& fault = GetParam();
  BatchFile f;
  const int descriptors = test::openDescriptorCount();
  FailingFileSystem counting;
  saveBatch(f.path, f.batch, counting);
  ASSERT_EQ(test::readWholeFile(f.path), f.saved);
  ASSERT_GT(counting.calls(fault.call), 0);
  // A save that gets through removes nothing: its temporary file is renamed.
  EXPECT_EQ(counting.calls(Call::Remove), 0);
  std::cout << "batch save, " << fault.what << ": " << counting.calls(fault.call)
            << " fault points\n";

  for (const bool removalFails : {false, true}) {
    for (int n = 0; n < counting.calls(fault.call); ++n) {
      SCOPED_TRACE(std::string("call ") + std::to_string(n) +
                   (removalFails ? ", removal failing" : ""));
      f.folder.write("cache.bin", f.bytes);
      FailingFileSystem failing;
      failing.failCall(fault.call, n);
      if (removalFails) {
        failing.failCall(Call::Remove, 0);
      }
      const SaveOutcome outcome = saveOutcome([&] { saveBatch(f.path, f.batch, failing); });
      EXPECT_EQ(outcome.error, n == 0 && fault.firstRaises ? *fault.firstRaises : fault.raises);
      EXPECT_NE(outcome.message.find("«" + f.path + "»"), std::string::npos) << outcome.message;
      EXPECT_EQ(outcome.message.find(".zelmora-"), std::string::npos) << outcome.message;
      EXPECT_EQ(outcome.message.find("(смещение 0)"), std::string::npos) << outcome.message;
      EXPECT_EQ(test::readWholeFile(f.path), fault.replaced ? f.saved : f.bytes);
      EXPECT_EQ(failing.openFiles(), 0);
      EXPECT_EQ(test::openDescriptorCount(), descriptors);
      const bool made =
          failing.calls(Call::CreateTemporary) == 1 && fault.call != Call::CreateTemporary;
      const std::vector<std::string> left = f.leftBehind();
      if (removalFails && made && !fault.replaced) {
        ASSERT_EQ(left.size(), 1u);
        EXPECT_TRUE(left[0].starts_with(".cache.bin.zelmora-")) << left[0];
        std::filesystem::remove(f.folder.path() / left[0]);
      } else {
        EXPECT_EQ(left, std::vector<std::string>{});
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, BatchSaveFault, ::testing::ValuesIn(kSaveFaults), test::CaseName());

}  // namespace
}  // namespace zelmora
