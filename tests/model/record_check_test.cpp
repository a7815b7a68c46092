/*
 * Checks that a part or object remembered from an earlier load is recognised, or found changed,
 * after its file was rewritten. Each parameterised case loads the table and the objects from
 * builtFile's bytes, writes altered bytes to the same path and asks recordUnchanged about the old
 * entries. Size, name length and the held bytes of the name count; values do not. A changed part
 * makes its object count as changed too, while a changed object leaves its part unchanged.
 */
#include "model/record_check.h"

#include <gtest/gtest.h>

#include <functional>

#include "model/format.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::floatBytes;
using test::int32Bytes;
using test::TempDir;

// Part 1 and its object 1 are the save's target: neither the first record of the file nor of
// the part, so a check that only looked at the start would miss the changes below.
constexpr int kPart = 1;
constexpr int kObject = 1;

CacheBuilder builtFile() {
  CacheBuilder builder;
  builder.parts(3, 2);
  return builder;
}

struct Change {
  const char* what;
  // Gets the builder for its offsets and a copy of its bytes, and returns the whole contents of
  // the new file. A case may ignore both arguments and build something else.
  std::function<std::string(const CacheBuilder&, std::string)> apply;
  bool partUnchanged;
  // No case expects an unchanged object inside a changed part.
  bool objectUnchanged;
};

// Replaces as many bytes as with holds. At the offsets used here the file keeps its length, so no
// later record moves.
std::string put(std::string bytes, std::int32_t offset, const std::string& with) {
  bytes.replace(static_cast<std::size_t>(offset), with.size(), with);
  return bytes;
}

const Change kChanges[] = {
    {"nothing", [](const CacheBuilder&, std::string bytes) { return bytes; }, true, true},
    {"values rewritten in place",
     [](const CacheBuilder& b, std::string bytes) {
       // Byte 8 of the block is the third part value. Both records keep their size and name, so
       // new values alone must not look like a changed record.
       bytes = put(bytes, b.partValueOffset(kPart) + 8, floatBytes(-7.5f));
       return put(bytes, b.objectValueOffset(kPart, kObject), floatBytes(1e9f));
     },
     true, true},
    {"part size",
     [](const CacheBuilder& b, std::string bytes) {
       // The object's own bytes stay as they were; its expected false comes from the part alone.
       return put(bytes, b.partOffset(kPart), int32Bytes(b.partRecordSize(kPart) + 4));
     },
     false, false},
    {"part name length",
     [](const CacheBuilder& b, std::string bytes) {
       return put(bytes, b.partOffset(kPart) + format::kNameLengthFieldOffset, int32Bytes(5));
     },
     false, false},
    {"part name",
     [](const CacheBuilder& b, std::string bytes) {
       // Changes the sixth byte of the name, which a comparison of just the first few bytes would
       // miss.
       return put(bytes, b.partOffset(kPart) + format::kNameOffset + 5, "X");
     },
     false, false},
    {"object size",
     [](const CacheBuilder& b, std::string bytes) {
       // The part's own size field is left alone, so only the object's answer changes.
       return put(bytes, b.objectOffset(kPart, kObject), int32Bytes(1000));
     },
     true, false},
    {"object name length",
     [](const CacheBuilder& b, std::string bytes) {
       return put(bytes, b.objectOffset(kPart, kObject) + format::kNameLengthFieldOffset,
                  int32Bytes(0));
     },
     true, false},
    {"object name",
     [](const CacheBuilder& b, std::string bytes) {
       return put(bytes, b.objectOffset(kPart, kObject) + format::kNameOffset, "O");
     },
     true, false},
    {"a longer name in the first part moves every later record",
     [](const CacheBuilder&, std::string) {
       // Part 1 keeps its own contents and only lies elsewhere. A check that looked for it by name
       // would pass it; one that reads at the remembered offset does not.
       CacheBuilder other = builtFile();
       CacheBuilder moved;
       moved.part({.name = "renamed part 0"});
       for (std::size_t k = 1; k < other.specs().size(); ++k) {
         moved.part(other.specs()[k]);
       }
       return moved.bytes();
     },
     false, false},
    {"cut before the part",
     [](const CacheBuilder& b, std::string bytes) {
       // The file now ends exactly where part 1 began. The expected answer is false, not an error.
       return bytes.substr(0, static_cast<std::size_t>(b.partOffset(kPart)));
     },
     false, false},
};

class RecordCheckTest : public ::testing::TestWithParam<Change> {};

TEST_P(RecordCheckTest, TellsAChangedRecordFromChangedValuesAndReadsOnly) {
  const CacheBuilder builder = builtFile();
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  const PartTable table = loadPartTable(path);
  ObjectList objects;
  {
    // This opening ends with its block, before the file is rewritten; only the table and the
    // object list are carried over.
    CacheFile file = CacheFile::openRead(path);
    static_cast<void>(readPartValues(file, table.entry(kPart).valueOffset));
    objects = listObjects(file, table, kPart);
  }
  ASSERT_EQ(objects.size(), 2u);

  const std::string changed = GetParam().apply(builder, builder.bytes());
  dir.write("cache.bin", changed);
  // Opened for writing although the checks only need to read, so that a stray write could succeed
  // and show in the final comparison.
  CacheFile file = CacheFile::openReadWrite(path);
  EXPECT_EQ(recordUnchanged(file, table.entry(kPart)), GetParam().partUnchanged);
  EXPECT_EQ(recordUnchanged(file, table.entry(kPart), objects[kObject]),
            GetParam().objectUnchanged);
  file.close();
  EXPECT_EQ(test::readWholeFile(path), changed);
}

INSTANTIATE_TEST_SUITE_P(Changes, RecordCheckTest, ::testing::ValuesIn(kChanges), test::CaseName());

TEST(RecordCheck, ComparesTheWholeNameOfALongNameAsHeld) {
  // Ten bytes longer than an entry holds, so the file has name bytes the table does not know.
  const std::string longName(format::kNameBytesHeld + 10, 'n');
  CacheBuilder builder;
  builder.part({.name = longName}).parts(1, 0);
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  const PartTable table = loadPartTable(path);

  // A byte past the bytes the entry holds is not compared; one inside them is.
  std::string changed = builder.bytes();
  // This index is still inside the name, whose last byte is at kNameBytesHeld + 9, so no value is
  // touched.
  changed[static_cast<std::size_t>(builder.partOffset(0) + format::kNameOffset +
                                   format::kNameBytesHeld + 2)] = 'x';
  dir.write("cache.bin", changed);
  {
    CacheFile file = CacheFile::openReadWrite(path);
    EXPECT_TRUE(recordUnchanged(file, table.entry(0)));
  }
  // Changes the last held byte. The earlier change stays in place, but it was accepted above, so
  // this one decides the answer.
  changed[static_cast<std::size_t>(builder.partOffset(0) + format::kNameOffset +
                                   format::kNameBytesHeld - 1)] = 'x';
  dir.write("cache.bin", changed);
  CacheFile file = CacheFile::openReadWrite(path);
  EXPECT_FALSE(recordUnchanged(file, table.entry(0)));
}

}  // namespace
}  // namespace zelmora
