/*
 * Checks what selecting a part or an object reports when a step of the reading fails, and that
 * reading a part's whole contents agrees with the separate selections. Each test builds a small
 * cache file, opens it through the real file system, then passes a FailingFileSystem to the call
 * under test, so that injected failures and call counts concern that call alone.
 */
#include "actions/selection.h"

#include <gtest/gtest.h>

#include <optional>

#include "actions/open_file.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::FailingFileSystem;
using test::ObjectSpec;
using test::PartSpec;
using test::TempDir;

// The first value marks the part. The values passed here, such as 7.5 and 2.5, are exact in
// binary, so they can be compared with ==.
PartSpec partWithValue(float first, std::vector<ObjectSpec> objects) {
  PartSpec part{.name = "p", .objects = std::move(objects)};
  part.values[0] = first;
  return part;
}

struct Failure {
  const char* what;
  std::optional<FailingFileSystem::Call> failedCall;  // else the listing meets a damaged record
  ReadStep step;
  bool valuesKept;
};

class PartSelectionFailure : public ::testing::TestWithParam<Failure> {};

// The window keeps the part's boxes only when the values were read before the listing failed.
TEST_P(PartSelectionFailure, NamesTheStepAndKeepsTheValuesReadBeforeIt) {
  const Failure& failure = GetParam();
  CacheBuilder builder;
  // The name length of -1 damages only the second object's record. openFile still has to accept
  // this file, and the damage matters only in the row that injects no failure.
  builder.part(
      partWithValue(7.5f, {ObjectSpec{.name = "o"}, ObjectSpec{.name = "bad", .nameLength = -1}}));
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  const OpenedFile opened = openFile(path);

  FailingFileSystem fileSystem;
  if (failure.failedCall) {
    fileSystem.failCall(*failure.failedCall, 0);
  }
  try {
    static_cast<void>(selectPart(path, opened.table, 0, fileSystem));
    FAIL() << "the selection went through";
  } catch (const SelectionFailed& failed) {
    EXPECT_EQ(failed.step(), failure.step);
    // An assertion that ends the test here, because the next check dereferences the optional.
    ASSERT_EQ(failed.partValues().has_value(), failure.valuesKept);
    if (failure.valuesKept) {
      EXPECT_EQ((*failed.partValues())[0], 7.5f);
    }
  }
  // A failed selection must have closed whatever it opened, at whichever step it stopped.
  EXPECT_EQ(fileSystem.openFiles(), 0);
}

// The Read row expects the Values step, so the part's values have to be read before its objects
// are listed.
INSTANTIATE_TEST_SUITE_P(
    Steps, PartSelectionFailure,
    ::testing::Values(Failure{"open", FailingFileSystem::Call::Open, ReadStep::Open, false},
                      Failure{"values", FailingFileSystem::Call::Read, ReadStep::Values, false},
                      Failure{"listing", std::nullopt, ReadStep::Listing, true}),
    test::CaseName());

TEST(ObjectSelection, NamesTheStepThatFailed) {
  CacheBuilder builder;
  builder.part(partWithValue(1, {ObjectSpec{.name = "o"}}));
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  const OpenedFile opened = openFile(path);
  // The entry comes from a selection on the real file system, so the failure set up below can only
  // strike selectObject.
  const ObjectEntry object = selectPart(path, opened.table, 0).objects.at(0);

  for (const auto& [call, step] : {std::pair{FailingFileSystem::Call::Open, ReadStep::Open},
                                   std::pair{FailingFileSystem::Call::Read, ReadStep::Values}}) {
    FailingFileSystem fileSystem;
    fileSystem.failCall(call, 0);
    try {
      static_cast<void>(selectObject(path, object, fileSystem));
      // Unlike FAIL, this does not return, so the loop still tries the other step.
      ADD_FAILURE() << "the selection went through";
    } catch (const SelectionFailed& failed) {
      EXPECT_EQ(failed.step(), step);
      // Part values belong to a part's selection, so an object's failure carries none, even at the
      // Values step.
      EXPECT_FALSE(failed.partValues());
    }
  }
}

// What selecting the part and then each object reads, in one opening instead of two.
TEST(PartContents, ReadsWhatTheSelectionsReadInOneOpening) {
  CacheBuilder builder;
  // The two parts differ in first value, object names and object count, so reading part 0 in place
  // of part 1 would show.
  builder.part(partWithValue(1, {ObjectSpec{.name = "a"}, ObjectSpec{.name = "b"}}));
  builder.part(partWithValue(2.5f, {ObjectSpec{.name = "c"}}));
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  const OpenedFile opened = openFile(path);

  FailingFileSystem fileSystem;
  const PartContents contents = readPartContents(path, opened.table, 1, fileSystem);

  EXPECT_EQ(fileSystem.calls(FailingFileSystem::Call::Open), 1);
  EXPECT_EQ(fileSystem.openFiles(), 0);
  // The expected contents come through the real file system, after the openings were counted.
  const SelectedPart selected = selectPart(path, opened.table, 1);
  EXPECT_EQ(contents.values, selected.values);
  ASSERT_EQ(contents.objects.size(), 1u);
  EXPECT_EQ(contents.objects[0].name, "c");
  EXPECT_EQ(contents.objectValues, readObjects(path, selected.objects));
}

}  // namespace
}  // namespace zelmora
