/*
 * Runs a whole model session on damaged and well-formed cache files. runSession writes the bytes,
 * lets runModelFlow work on that file with a second path for a copy, and records the flow's
 * report, leaked descriptors and whether the input file stayed the same. The generated cases
 * demand only that no property broke, while the ModelFlow tests pin down how far the flow gets.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/properties/damaged_files.h"
#include "tests/properties/model_flow.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

struct Session {
  FlowReport report;
  int leakedDescriptors = 0;
  bool originalUntouched = false;
};

Session runSession(const std::string& bytes) {
  TempDir dir;
  const std::string path = dir.write("cache.bin", bytes);
  // Counted after the input is written and again before it is read back, so that only the flow's
  // openings fall between the two counts.
  const int before = openDescriptorCount();
  Session session;
  session.report = runModelFlow(path, (dir.path() / "copy.bin").string());
  session.leakedDescriptors = openDescriptorCount() - before;
  session.originalUntouched = readWholeFile(path) == bytes;
  return session;
}

class DamagedFileTest : public ::testing::TestWithParam<DamagedFile> {};

// Several damages strip to the same letters; the index keeps their names apart.
struct IndexedCaseName {
  std::string operator()(const ::testing::TestParamInfo<DamagedFile>& param) const {
    // For example, "part 0 size 1" and "part 0 size -1" differ only in the minus sign, and test
    // names must be unique within a suite.
    return CaseName()(param) + "_" + std::to_string(param.index);
  }
};

TEST_P(DamagedFileTest, AWholeSessionKeepsEveryPropertyAndClosesEveryOpening) {
  const Session session = runSession(GetParam().bytes);
  EXPECT_THAT(session.report.broken, ::testing::IsEmpty());
  EXPECT_EQ(session.leakedDescriptors, 0);
  EXPECT_TRUE(session.originalUntouched);
}

INSTANTIATE_TEST_SUITE_P(Generated, DamagedFileTest, ::testing::ValuesIn(damagedFiles()),
                         IndexedCaseName());

// The flow must really reach every step, or the damaged-file cases above would prove nothing.
TEST(ModelFlow, AWellFormedFileIsOpenedBrowsedAndSaved) {
  CacheBuilder builder;
  builder.parts(3, 2);
  const Session session = runSession(builder.bytes());
  EXPECT_TRUE(session.report.opened);
  EXPECT_EQ(session.report.partsSelected, 3);
  EXPECT_EQ(session.report.objectsRead, 6);
  EXPECT_EQ(session.report.failedSelections, 0);
  EXPECT_EQ(session.report.savesDone, 2);
  // Around the origin: objects 0 and 1 of part 0; around object 0 with tolerance 1: the same.
  EXPECT_EQ(session.report.searchMatches, 4);
}

TEST(ModelFlow, AFileThatCannotBeOpenedStopsBeforeAnySelection) {
  CacheBuilder builder;
  // The table tests load 3000 parts, yet a session is expected to report such a file as not
  // opened.
  builder.parts(3000, 0);
  const Session session = runSession(builder.bytes());
  EXPECT_FALSE(session.report.opened);
  EXPECT_EQ(session.report.partsSelected, 0);
}

TEST(ModelFlow, AFailedListingIsCountedAndTheOtherPartsAreStillSelected) {
  CacheBuilder builder;
  // An object of size 0 leads back to itself, so the listing of part 0 cannot move on. That counts
  // as a failed selection, not as a broken property.
  builder.part({.name = "still", .objects = {{.name = "o", .size = 0}}}).parts(1, 1);
  const Session session = runSession(builder.bytes());
  EXPECT_TRUE(session.report.opened);
  EXPECT_EQ(session.report.failedSelections, 1);
  EXPECT_EQ(session.report.partsSelected, 1);
  EXPECT_THAT(session.report.broken, ::testing::IsEmpty());
}

}  // namespace
}  // namespace zelmora::test
