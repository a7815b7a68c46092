// A file's objects as columns and their save back: the rows as the file holds them, a part that
// does not list left out and named, and a save that writes exactly the changed slots, all or
// nothing, with its conflicts, refusals, dry run and undo list.
#include "batch/object_table.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "actions/slot_save.h"
#include "batch/table_save.h"
#include "model/format.h"
#include "tests/batch/memory_undo.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Values lie row after row in one flat column: slot s of row r is at r * kSlots + s.
constexpr std::size_t kSlots = format::kObjectValueCount;

// Swallows what a batch run reports, for the replay of an undo list, where the returned count and
// the file's bytes are checked instead.
class NoNotes : public ApplyListener {
 public:
  void change(const BatchChange&) override {}
  void notApplied(const std::string&) override {}
};

// Three parts of two objects; object 1 of part 0 holds a NaN with a payload and -0.
struct Files {
  TempDir folder;
  CacheBuilder builder;
  std::string bytes;
  std::string path;

  // The odd values are set by their bits and sign because ordinary comparison cannot tell them: a
  // NaN never equals itself, and -0 equals 0. They catch a read or a save that goes through a
  // float comparison where it should keep bits.
  Files() {
    builder.parts(3, 2);
    PartSpec part = builder.specs()[0];
    part.objects[1].values[3] = std::bit_cast<float>(0x7fc01234u);
    part.objects[1].values[4] = -0.0f;
    CacheBuilder edited;
    edited.part(part).part(builder.specs()[1]).part(builder.specs()[2]);
    // The builder must describe the file as written, since the tests take their expected values
    // and offsets from it.
    builder = edited;
    bytes = builder.bytes();
    path = folder.write("cache.bin", bytes);
  }
  // Stands in for another program that changes the file after a table was read. The offset is
  // counted from the start of the file, and a float takes four bytes, so an object's value offset
  // plus 8 is its slot 2.
  void writeFloat(std::int32_t offset, float value) const {
    std::string changed = readWholeFile(path);
    changed.replace(static_cast<std::size_t>(offset), 4, floatBytes(value));
    static_cast<void>(folder.write("cache.bin", changed));
  }
};

// The opened file and the table read from it stay together, because a save needs both: the table's
// origin is what its values are compared with.
struct Read {
  OpenedFile opened;
  ObjectTable table;
};

Read readAll(const std::string& path) {
  Read read{openFile(path), {}};
  read.table = readObjectTable(path, read.opened, FileSystem::system());
  return read;
}

// Returns how many slots were changed. The read is taken by non-const reference because a save
// that writes brings its origin up to date, so one Read can be saved again.
std::int64_t save(const std::string& path, Read& read, const ApplyOptions& options = {}) {
  return saveObjectTable(path, read.opened, FileSystem::system(), read.table.origin,
                         read.table.rows.values, {}, options, nullptr);
}

// Copies a column into a vector so that it can be compared with a plain list.
std::vector<std::int32_t> entries(const RowColumn<std::int32_t>& column) {
  return {column.begin(), column.end()};
}

// Gives a reference into the table in memory; the file changes only at a save. With two objects a
// part, row 3 is object 1 of part 1.
float& cell(Read& read, std::size_t row, std::size_t slot) {
  return read.table.rows.values[row * kSlots + slot];
}

TEST(ObjectTable, HoldsEveryObjectAsTheFileHoldsIt) {
  const Files f;
  const Read read = readAll(f.path);
  const ObjectRows& rows = read.table.rows;
  ASSERT_EQ(entries(rows.part), (std::vector<std::int32_t>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(entries(rows.index), (std::vector<std::int32_t>{0, 1, 0, 1, 0, 1}));
  ASSERT_EQ(rows.names.size(), 6);
  for (std::size_t r = 0; r < 6; ++r) {
    const ObjectSpec& object = f.builder.specs()[static_cast<std::size_t>(rows.part[r])]
                                   .objects[static_cast<std::size_t>(rows.index[r])];
    EXPECT_EQ(rows.names[static_cast<std::int64_t>(r)], object.name);
    for (std::size_t slot = 0; slot < kSlots; ++slot) {
      // Bits are compared, not floats: the NaN in part 0 would fail against itself, and a lost
      // sign of -0 would pass.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(rows.values[r * kSlots + slot]),
                std::bit_cast<std::uint32_t>(object.values[slot]))
          << "row " << r << " slot " << slot;
    }
  }
  EXPECT_TRUE(read.table.unread.empty());

  // With a part number given, the origin holds that part alone as well as the rows.
  const ObjectTable one = readObjectTable(f.path, read.opened, FileSystem::system(), 1);
  EXPECT_EQ(entries(one.rows.part), (std::vector<std::int32_t>{1, 1}));
  EXPECT_EQ(one.origin.parts.size(), 1u);
}

// Names of every length a record holds, empty ones included, over many chunks of the column, and
// enough rows that the match is shared among threads.
TEST(NameColumn, EveryRowReadsBackAndMatchesAsAloneWhereverItsChunkEnds) {
  NameColumn column;
  std::vector<std::string> names;
  for (std::size_t r = 0; r < 300000; ++r) {
    // Mostly short names, as files hold them, and every length up to the longest now and then.
    const std::size_t length = r % 97 == 0 ? r * 7919 % (format::kNameBytesHeld + 1) : r % 40;
    std::string name(length, static_cast<char>('a' + r % 26));
    // The filler is one repeated letter, so only these rows can match the rule, and the capitals
    // make the match fold case. For lengths 4 to 6 the replaced stretch runs past the end and the
    // name grows: length 4 keeps 2 letters and ends up 6 long.
    if (r % 3 == 0 && length >= 4) {
      name.replace(length / 2, 4, "TREE");
    }
    names.push_back(name);
    column.add(names.back());
  }
  ASSERT_EQ(column.size(), static_cast<std::int64_t>(names.size()));
  const NamePattern rule("*tree*");
  // A plain array, because std::vector<bool> packs its bits and cannot be viewed as a span of
  // bool.
  const auto matches = std::make_unique<bool[]>(names.size());
  matchNames(column, rule, std::span(matches.get(), names.size()));
  std::size_t matched = 0;
  for (std::size_t r = 0; r < names.size(); ++r) {
    ASSERT_EQ(column[static_cast<std::int64_t>(r)], names[r]) << "row " << r;
    ASSERT_EQ(matches[r], rule.matchesNameBytes(names[r])) << "row " << r;
    matched += matches[r] ? 1u : 0u;
  }
  // Without this the test would also pass if the column and the single match agreed that nothing
  // matches.
  EXPECT_GT(matched, 0u);
}

// Each part's names made apart and appended in turn read back as if added one by one: pieces
// whose bytes fit the last chunk, pieces that do not, empty pieces and names, and a piece of more
// than one chunk.
TEST(NameColumn, AppendedPiecesReadBackAsAddedOneByOne) {
  NameColumn whole;
  std::vector<std::string> names;
  for (std::size_t piece = 0; piece < 40; ++piece) {
    NameColumn part;
    // Piece 21 is also a multiple of 7, so it has to be tested first or it would be empty. It is a
    // multiple of 3 too, so its 6000 names all have the full length. Of the others, piece 1 has 53
    // rows and piece 39 has 2067.
    const std::size_t rows = piece == 21 ? 6000 : piece % 7 == 0 ? 0 : piece * 53 % 3001;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t length = piece % 3 == 0 ? format::kNameBytesHeld : (r + piece) % 30;
      names.emplace_back(length, static_cast<char>('a' + (r + piece) % 26));
      part.add(names.back());
    }
    whole.append(std::move(part));
  }
  ASSERT_EQ(whole.size(), static_cast<std::int64_t>(names.size()));
  for (std::size_t r = 0; r < names.size(); ++r) {
    ASSERT_EQ(whole[static_cast<std::int64_t>(r)], names[r]) << "row " << r;
  }
}

// The rows of part 2 keep the number 2: parts are numbered by their place in the file, not among
// those that were read.
TEST(ObjectTable, APartThatDoesNotListIsNamedAndTheOthersRead) {
  CacheBuilder builder;
  builder.parts(3, 2);
  PartSpec broken = builder.specs()[1];
  broken.objects[0].nameLength = -5;
  CacheBuilder damaged;
  damaged.part(builder.specs()[0]).part(broken).part(builder.specs()[2]);
  const TempDir folder;
  const std::string path = folder.write("cache.bin", damaged.bytes());
  const Read read = readAll(path);
  EXPECT_EQ(entries(read.table.rows.part), (std::vector<std::int32_t>{0, 0, 2, 2}));
  ASSERT_EQ(read.table.unread.size(), 1u);
  EXPECT_EQ(read.table.unread[0].k, 1);
  EXPECT_EQ(read.table.unread[0].error.kind(), CacheErrorKind::NegativeNameLength);
}

// Parts whose rows do not fill the room their count gives them: one that does not list leaves a
// gap the rows after it close; one with more objects than the count holds (it stops at 1001)
// grows the columns. Every row still lands in part order with its own values, name and hash.
TEST(ObjectTable, RowsLandInOrderWhenAPartsRowsAreNotItsCount) {
  CacheBuilder small;
  small.parts(3, 2);
  CacheBuilder large;
  // Seven empty parts come first, so the two parts of 1500 objects, more than the count can tell,
  // are specs 7 and 8.
  large.parts(7, 0).parts(2, 1500);
  PartSpec broken = small.specs()[1];
  broken.objects[0].nameLength = -5;
  const PartSpec& first = small.specs()[0];
  const PartSpec& last = small.specs()[2];
  const PartSpec& big = large.specs()[7];
  const PartSpec& bigger = large.specs()[8];
  // One flag in reads for each part, in file order: false where the part is expected to be left
  // out.
  struct Case {
    const char* what;
    std::vector<PartSpec> parts;
    std::vector<bool> reads;
  };
  const std::vector<Case> cases = {
      {"a gap", {first, broken, last}, {true, false, true}},
      {"a grown part", {first, big, last}, {true, true, true}},
      {"gaps and grown parts",
       {big, broken, first, bigger, broken, last},
       {true, false, true, true, false, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CacheBuilder builder;
    for (const PartSpec& part : c.parts) {
      builder.part(part);
    }
    const TempDir folder;
    const std::string path = folder.write("cache.bin", builder.bytes());
    const Read read = readAll(path);
    const ObjectTable& table = read.table;
    // row is the next row expected in the table, held the next entry expected in the origin. A
    // broken part moves neither: in "a gap", part 2 is origin entry 1 and starts at row 2.
    std::size_t row = 0;
    std::size_t held = 0;
    for (std::size_t k = 0; k < c.parts.size(); ++k) {
      if (!c.reads[k]) {
        continue;
      }
      ASSERT_LT(held, table.origin.parts.size());
      const TablePart& part = table.origin.parts[held++];
      EXPECT_EQ(part.k, static_cast<std::int32_t>(k));
      EXPECT_EQ(part.firstRow, static_cast<std::int64_t>(row));
      ASSERT_EQ(part.rowCount, static_cast<std::int64_t>(c.parts[k].objects.size()));
      for (std::size_t j = 0; j < c.parts[k].objects.size(); ++j, ++row) {
        const ObjectSpec& object = c.parts[k].objects[j];
        ASSERT_EQ(table.rows.part[row], static_cast<std::int32_t>(k)) << "row " << row;
        ASSERT_EQ(table.rows.index[row], static_cast<std::int32_t>(j)) << "row " << row;
        ASSERT_EQ(table.rows.names[static_cast<std::int64_t>(row)], object.name) << "row " << row;
        const std::span<const float> values(&table.rows.values[row * kSlots], kSlots);
        for (std::size_t slot = 0; slot < kSlots; ++slot) {
          ASSERT_EQ(std::bit_cast<std::uint32_t>(values[slot]),
                    std::bit_cast<std::uint32_t>(object.values[slot]))
              << "row " << row << " slot " << slot;
        }
        // The hash has to move along with its row when a gap is closed, or a later save would
        // compare the row with another row's hash.
        ASSERT_EQ(table.origin.rowHashes[row], valueBitsHash(values)) << "row " << row;
      }
    }
    // Every column must end at the last row read; room set aside for a part that did not list may
    // not remain as extra rows.
    EXPECT_EQ(held, table.origin.parts.size());
    EXPECT_EQ(table.rows.part.size(), row);
    EXPECT_EQ(table.rows.index.size(), row);
    EXPECT_EQ(table.rows.values.size(), row * kSlots);
    EXPECT_EQ(table.origin.rowHashes.size(), row);
    EXPECT_EQ(table.rows.names.size(), static_cast<std::int64_t>(row));
  }
}

// Row 2 is object 0 of part 1 and row 4 is object 0 of part 2, hence the offsets of slots 1 and 2,
// 4 and 8 bytes into their values. The dry run counts the same two slots but leaves the file, the
// undo text and the origin alone; had it moved the origin, the real save after it would return 0.
TEST(TableSave, WritesOnlyTheSlotsWhoseBitsChanged) {
  const Files f;
  Read read = readAll(f.path);
  // Same value, other bits: -0 for 0 is written; a NaN left alone is not.
  cell(read, 2, 1) += 10;
  cell(read, 4, 2) = -0.0f;
  MemoryUndo dryUndo;
  EXPECT_EQ(save(f.path, read, {.dryRun = true, .undo = &dryUndo}), 2);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
  EXPECT_TRUE(dryUndo.text.str().empty());

  MemoryUndo undo;
  EXPECT_EQ(save(f.path, read, {.undo = &undo}), 2);
  std::string expected = f.bytes;
  expected.replace(static_cast<std::size_t>(f.builder.objectValueOffset(1, 0) + 4), 4,
                   floatBytes(f.builder.specs()[1].objects[0].values[1] + 10));
  expected.replace(static_cast<std::size_t>(f.builder.objectValueOffset(2, 0) + 8), 4,
                   floatBytes(-0.0f));
  EXPECT_EQ(readWholeFile(f.path), expected);
  EXPECT_TRUE(undo.finished);
  // What was saved is the table's origin now: saving again writes nothing.
  EXPECT_EQ(save(f.path, read), 0);

  // The undo list is itself a batch of edits: running it changes the two slots back and gives the
  // first file byte for byte, the sign of the zero included.
  std::istringstream undoList(undo.text.str());
  NoNotes notes;
  EXPECT_EQ(ApplyBatch(f.path, FileSystem::system()).run(undoList, {}, notes), 2);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

// The table changes slot 0 and the file slot 2 of the same row, so a conflict is a matter of the
// whole row, not of one slot. The other program's value stays and the undo list is discarded.
TEST(TableSave, ARowChangedInTheFileAndInTheTableIsAConflict) {
  const Files f;
  Read read = readAll(f.path);
  cell(read, 3, 0) = 1.0f;
  f.writeFloat(f.builder.objectValueOffset(1, 1) + 8, 99.0f);
  const std::string changedByOther = readWholeFile(f.path);
  MemoryUndo undo;
  EXPECT_THROW(static_cast<void>(save(f.path, read, {.undo = &undo})), RecordChanged);
  EXPECT_TRUE(undo.discarded);
  EXPECT_EQ(readWholeFile(f.path), changedByOther);
}

// The table still holds the old value of row 3, but that row was not edited, so the stale copy
// must not overwrite the 99 in the file.
TEST(TableSave, ARowChangedInTheFileAloneStaysAsTheFileHoldsIt) {
  const Files f;
  Read read = readAll(f.path);
  cell(read, 0, 0) = 5.0f;
  f.writeFloat(f.builder.objectValueOffset(1, 1) + 8, 99.0f);
  EXPECT_EQ(save(f.path, read), 1);
  const ObjectTable after = readAll(f.path).table;
  EXPECT_EQ(after.rows.values[0], 5.0f);
  EXPECT_EQ(after.rows.values[3 * kSlots + 2], 99.0f);
}

// The edited row is object 1 while the renamed one is object 0 of the same part: a changed
// neighbour is enough to refuse, though the edited object has its old name and values.
TEST(TableSave, ObjectsMovedInTheFileAreAConflict) {
  const Files f;
  Read read = readAll(f.path);
  cell(read, 1, 0) = 5.0f;
  CacheBuilder renamed;
  PartSpec part = f.builder.specs()[0];
  part.objects[0].name = "moved";
  renamed.part(part).part(f.builder.specs()[1]).part(f.builder.specs()[2]);
  static_cast<void>(f.folder.write("cache.bin", renamed.bytes()));
  EXPECT_THROW(static_cast<void>(save(f.path, read)), RecordChanged);
  EXPECT_EQ(readWholeFile(f.path), renamed.bytes());
}

// Row 0 holds an edit that could be saved alone, yet it is not written either: one refused slot
// keeps the whole batch out of the file. The bad edit is in row 5, which the message names as part
// 2, object 1.
TEST(TableSave, ASlotNoSaveWritesRefusesTheWholeBatch) {
  const Files f;
  Read read = readAll(f.path);
  cell(read, 0, 0) = 5.0f;
  cell(read, 5, format::kSeparatorSlot) = 1.0f;
  MemoryUndo undo;
  try {
    static_cast<void>(save(f.path, read, {.undo = &undo}));
    FAIL() << "the batch was saved";
  } catch (const BatchRejected& rejected) {
    std::vector<std::string> lines;
    rejected.forEachProblem([&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 1u);
    // rfind from position 0 finds the text only at the start of the line, so the wording after it
    // is free to change.
    EXPECT_EQ(lines[0].rfind("2/1: separator (слот 10)", 0), 0u) << lines[0];
  }
  EXPECT_TRUE(undo.discarded);
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

// Eight bytes are two floats. The object still lists without them, so the read succeeds and the
// missing place is noticed only when a save wants to write there.
TEST(TableSave, ASlotPastTheEndOfACutFileIsRefused) {
  CacheBuilder builder;
  builder.parts(1, 1);
  const TempDir folder;
  const std::string bytes = builder.bytesCutAt(builder.bytes().size() - 8);
  const std::string path = folder.write("cache.bin", bytes);
  Read read = readAll(path);
  ASSERT_EQ(read.table.rows.part.size(), 1u);
  cell(read, 0, 13) = 1.0f;
  try {
    static_cast<void>(save(path, read));
    FAIL() << "the batch was saved";
  } catch (const BatchRejected& rejected) {
    std::vector<std::string> lines;
    rejected.forEachProblem([&](const std::string& line) { lines.push_back(line); });
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("лежит за концом файла"), std::string::npos) << lines[0];
  }
  EXPECT_EQ(readWholeFile(path), bytes);
}

}  // namespace
}  // namespace zelmora::test
