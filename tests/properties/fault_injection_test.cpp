// Every platform call of a load, a count, a selection, a save and a coordinate search (with the
// selections of its match) made to fail in turn: each failure raises CacheError and leaves no
// opening behind, and a failed save changes no byte outside its slots.
#include <gtest/gtest.h>

#include <functional>
#include <iostream>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/cache_file.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "model/value_blocks.h"
#include "search/coordinate_search.h"
#include "tests/properties/model_search_host.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora {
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

}  // namespace
}  // namespace zelmora
