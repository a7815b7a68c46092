// The resolver against a small built file: each kind of row becomes exactly its slot writes or
// is refused with its problem line, whether its checks were made ahead or as it is taken.
#include "batch/apply/edit_resolver.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Two parts "part K" of two objects "object J" each.
struct SmallFile {
  // Members are destroyed in reverse order, so opened goes before the folder its file lies in.
  TempDir folder;
  CacheBuilder builder;
  std::string path;
  OpenedFile opened;

  SmallFile() {
    // The parts have to be in the builder before bytes() is called, and the file has to be written
    // before openFile can read it.
    builder.parts(2, 2);
    path = folder.write("cache.bin", builder.bytes());
    opened = openFile(path);
  }
  // The bits come from the builder's own specs and not from the opened file, so the expected old
  // bits do not depend on the reading code.
  [[nodiscard]] std::uint32_t objectBits(int k, int j, int slot) const {
    return std::bit_cast<std::uint32_t>(builder.specs()[static_cast<std::size_t>(k)]
                                            .objects[static_cast<std::size_t>(j)]
                                            .values[static_cast<std::size_t>(slot)]);
  }
  [[nodiscard]] std::uint32_t partBits(int k, int slot) const {
    return std::bit_cast<std::uint32_t>(
        builder.specs()[static_cast<std::size_t>(k)].values[static_cast<std::size_t>(slot)]);
  }
};

// The name comes in as a view. Callers pass string literals, which live for the whole run, so a
// row stored in kRowCases stays valid.
RowEdit row(std::int64_t line, std::string address, std::optional<std::string_view> name,
            std::vector<CellEdit> cells) {
  return {
      .whereNumber = line, .address = std::move(address), .name = name, .cells = std::move(cells)};
}

// With Either, a decimal point and a decimal comma both read, as in "1.1" and "1,1". Point is for
// cells whose text must use the point.
CellEdit text(int slot, std::string_view value, TextStyle style = TextStyle::Either) {
  return {.slot = slot, .text = value, .textStyle = style};
}

// A case has either problems or writes. The writes are a function because their offsets and old
// bits come from a SmallFile, which exists only once the test runs.
struct RowCase {
  std::string what;
  std::vector<RowEdit> rows;
  std::vector<std::string> problems;
  // The batch's writes when there is no problem, in offset order.
  std::function<std::vector<SlotWrite>(const SmallFile&)> writes;
};

// Problems follow the order of rows and of cells within a row, and one bad cell does not hide the
// next: slots 14 and 3 of the last case are both told. In the unchanged case, slot 2 of part 1
// holds 1 + 2 / 32 = 1.0625, whose bits are 3f880000, so a cell given as bits is compared with the
// file just as text is.
const std::vector<RowCase> kRowCases = {
    {"good edits",
     {row(1, "1/0", "object 0", {text(2, "-3,5"), text(0, "12.5", TextStyle::Point)}),
      row(2, "0", "part 0", {text(18, "-Inf")})},
     {},
     [](const SmallFile& f) {
       // A slot takes 4 bytes, so part slot 18 lies at 18 * 4 = 72 and object slot 2 at 8. Row 1
       // gives slot 2 before slot 0 and comes before the part's row, yet the writes are sorted by
       // offset: part 0 first, then slots 0 and 2 of object 1/0.
       const std::int32_t object = f.builder.objectValueOffset(1, 0);
       return std::vector<SlotWrite>{
           {f.builder.partValueOffset(0) + 72, f.partBits(0, 18), 0xff800000},
           {object, f.objectBits(1, 0, 0), std::bit_cast<std::uint32_t>(12.5f)},
           {object + 8, f.objectBits(1, 0, 2), std::bit_cast<std::uint32_t>(-3.5f)}};
     }},
    // Slot i of part k holds k + i / 32.
    {"unchanged values write nothing",
     {row(1, "1", "part 1", {text(0, "1"), text(1, "1,03125"), {.slot = 2, .bits = "3f880000"}})},
     {},
     [](const SmallFile&) { return std::vector<SlotWrite>{}; }},
    {"unknown part",
     {row(1, "5", std::nullopt, {text(0, "1")})},
     {"строка 1: 5: части 5 нет: частей в файле 2"},
     {}},
    {"unknown object",
     {row(1, "0/7", std::nullopt, {text(0, "1")})},
     {"строка 1: 0/7: объекта 7 нет: в части 0 всего объектов: 2"},
     {}},
    {"changed name",
     {row(1, "0/1", "object 9", {text(0, "1")})},
     {"строка 1: 0/1: имя «object 9» не совпадает с именем в файле «object 1»"},
     {}},
    {"slot 10",
     {row(1, "0/0", std::nullopt, {text(10, "99")})},
     {"строка 1: 0/0: separator (слот 10) — разделитель, он не записывается"},
     {}},
    {"slot twice in two rows",
     {row(1, "0/0", std::nullopt, {text(1, "5")}), row(2, "0/0", std::nullopt, {text(1, "6")})},
     {"строка 2: 0/0: y (слот 1) задан ещё раз"},
     {}},
    {"slot twice in one row",
     {row(1, "1", std::nullopt, {text(3, "5"), text(3, "5")})},
     {"строка 1: 1: v4 (слот 3) задан ещё раз"},
     {}},
    {"bad text",
     {row(1, "1/1", std::nullopt, {text(3, "1.5.5")})},
     {"строка 1: 1/1: rot0 (слот 3): «1.5.5» не является значением"},
     {}},
    {"bad text beside a good row and a missing slot",
     {row(1, "0/0", std::nullopt, {text(0, "7")}),
      row(2, "1/1", std::nullopt, {text(14, "1"), text(3, "x", TextStyle::Point)})},
     {"строка 2: 1/1: слот 14 не существует: слоты объекта 0..13",
      "строка 2: 1/1: rot0 (слот 3): «x» не является значением"},
     {}},
};

// What the listener hears, with the name bytes kept.
struct HeardChange {
  std::string address;
  std::string name;
  int slot = 0;
  float oldValue = 0;
  float newValue = 0;
};

class Changes : public ChangeListener {
 public:
  // The address is turned into text and the name copied during the call, so nothing kept here
  // refers back to the BatchChange.
  void change(const BatchChange& change) override {
    heard.push_back({addressText(change.address), std::string(change.nameBytes), change.slot,
                     change.oldValue, change.newValue});
  }
  std::vector<HeardChange> heard;
};

class ResolverRows : public ::testing::TestWithParam<RowCase> {};

TEST_P(ResolverRows, GiveTheirWritesOrTheirProblemsCheckedAheadOrNot) {
  const RowCase& c = GetParam();
  const SmallFile f;
  // Each pass has its own resolver and listener; with a shared resolver, the second pass would
  // find every slot already given. The file can be shared because the batch is only compared, not
  // saved.
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "checked ahead" : "checked as taken");
    Changes changes;
    EditResolver resolver(f.path, f.opened, FileSystem::system(), &changes);
    if (ahead) {
      // All rows are checked before the first is taken, and they are then taken in the order they
      // were checked. check() returns true for the refused rows as well; their problems are read
      // from the resolver after row().
      const std::unique_ptr<EditSink::Ahead> checks = resolver.ahead();
      for (const RowEdit& edit : c.rows) {
        ASSERT_TRUE(checks->check(edit));
      }
      for (const RowEdit& edit : c.rows) {
        resolver.row(edit, checks.get());
      }
    } else {
      for (const RowEdit& edit : c.rows) {
        resolver.row(edit, nullptr);
      }
    }

    std::vector<std::string> problems;
    resolver.problems()->forEach([&](const std::string& line) { problems.push_back(line); });
    EXPECT_EQ(problems, c.problems);
    EXPECT_EQ(resolver.problemCount(), static_cast<std::int64_t>(c.problems.size()));
    // Cases with problems leave writes empty, and an empty std::function tests false, so their
    // batch is not looked at.
    if (!c.writes) {
      continue;
    }
    const std::vector<SlotWrite> expected = c.writes(f);
    const SaveBatch& batch = resolver.batch();
    // The sizes must agree before the loop indexes both lists, hence an ASSERT.
    ASSERT_EQ(batch.writes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      EXPECT_EQ(batch.writes[i].offset, expected[i].offset) << i;
      EXPECT_EQ(batch.writes[i].oldBits, expected[i].oldBits) << i;
      EXPECT_EQ(batch.writes[i].newBits, expected[i].newBits) << i;
    }
    // One change is heard for each write, so a cell that repeats the file's value is not heard at
    // all.
    EXPECT_EQ(changes.heard.size(), expected.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResolverRows, ::testing::ValuesIn(kRowCases), CaseName());

// The batch names each record it writes into once, its part's too, in offset order, and the
// listener hears each change with its record's name, in input order.
TEST(Resolver, TheBatchHoldsEachEditedRecordOnceAndTheListenerHearsEachChange) {
  const SmallFile f;
  Changes changes;
  EditResolver resolver(f.path, f.opened, FileSystem::system(), &changes);
  // Three rows give four changes: two in 1/1, one in 0/0 and one more in 1/1. The input starts
  // with the later part on purpose, so that input order and offset order differ.
  resolver.row(row(1, "1/1", "object 1", {text(0, "1"), text(1, "2")}), nullptr);
  resolver.row(row(2, "0/0", "object 0", {text(2, "3")}), nullptr);
  resolver.row(row(3, "1/1", std::nullopt, {text(2, "4")}), nullptr);

  const SaveBatch& batch = resolver.batch();
  std::vector<std::int32_t> records;
  for (const RecordDigest& record : batch.records) {
    records.push_back(record.recordOffset);
  }
  // Object 1/1 is edited by two rows and listed once. Parts 0 and 1 are listed although no row
  // names them, each ahead of its object.
  EXPECT_EQ(records,
            (std::vector<std::int32_t>{f.builder.partOffset(0), f.builder.objectOffset(0, 0),
                                       f.builder.partOffset(1), f.builder.objectOffset(1, 1)}));
  ASSERT_EQ(batch.writes.size(), 4u);
  // The lowest offset belongs to the second row: slot 2 of 0/0, 2 * 4 = 8 bytes into its values.
  EXPECT_EQ(batch.writes.front().offset, f.builder.objectValueOffset(0, 0) + 8);
  ASSERT_EQ(changes.heard.size(), 4u);
  EXPECT_EQ(changes.heard[0].address, "1/1");
  EXPECT_EQ(changes.heard[0].name, "object 1");
  // Index 2 is the second row's only change, after the two of the first row.
  EXPECT_EQ(changes.heard[2].address, "0/0");
  EXPECT_EQ(changes.heard[2].slot, 2);
  EXPECT_EQ(changes.heard[2].newValue, 3.0f);
  // The third row gives no name but still reports the old value of slot 2, which is compared by
  // its bits.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(changes.heard[3].oldValue), f.objectBits(1, 1, 2));
}

// Slot i of part 1 holds 1 + i / 32: each of these texts only rounds it, but for slot 0's. The
// first five are shown in input order, and a slot given again is told as such, not counted.
TEST(Resolver, CountsTheCellsThatOnlyRoundAndShowsTheFirstFive) {
  const SmallFile f;
  // A cell only rounds when the file's value, rounded to the digits of the text, gives that text.
  // Slot 1 holds 1.03125, which is "1" without decimals; slot 5 holds 1.15625, which is "1.2" with
  // one; slot 7 holds 1.21875, and "12E-1" is 1.2 too. Slot 0 holds 1, so "5" is a real change.
  const std::vector<RowEdit> rows = {
      row(1, "1", "part 1", {text(1, "1"), text(0, "5"), text(2, "1")}),
      row(2, "1", std::nullopt, {text(3, "1.1"), text(4, "1,1")}),
      row(3, "1", std::nullopt, {text(5, "1.2"), text(6, "1.2"), text(7, "12E-1")}),
      row(4, "1", std::nullopt, {text(1, "1")})};
  for (const bool ahead : {false, true}) {
    SCOPED_TRACE(ahead ? "checked ahead" : "checked as taken");
    EditResolver resolver(f.path, f.opened, FileSystem::system(), nullptr);
    const std::unique_ptr<EditSink::Ahead> checks = resolver.ahead();
    for (const RowEdit& edit : rows) {
      // The short circuit keeps check() from being called on the pass that is not ahead, though
      // the checks object is made on both.
      ASSERT_TRUE(!ahead || checks->check(edit));
    }
    for (const RowEdit& edit : rows) {
      resolver.row(edit, ahead ? checks.get() : nullptr);
    }
    // Two cells of row 1, two of row 2 and three of row 3 make 7. The count goes on past the five
    // that are shown.
    EXPECT_EQ(resolver.rounded().count(), 7);
    EXPECT_EQ(resolver.rounded().shown(),
              (std::vector<std::string>{
                  "строка 1: 1: v2 (слот 1): «1» лишь округляет значение файла 1,03125",
                  "строка 1: 1: v3 (слот 2): «1» лишь округляет значение файла 1,0625",
                  "строка 2: 1: v4 (слот 3): «1.1» лишь округляет значение файла 1,09375",
                  "строка 2: 1: v5 (слот 4): «1,1» лишь округляет значение файла 1,125",
                  "строка 3: 1: v6 (слот 5): «1.2» лишь округляет значение файла 1,15625"}));
    std::vector<std::string> problems;
    resolver.problems()->forEach([&](const std::string& line) { problems.push_back(line); });
    EXPECT_EQ(problems, std::vector<std::string>{"строка 4: 1: v2 (слот 1) задан ещё раз"});
    // Of all these cells only slot 0 is written; the seven that round stay out of the batch.
    ASSERT_EQ(resolver.batch().writes.size(), 1u);
    EXPECT_EQ(resolver.batch().writes[0].newBits, std::bit_cast<std::uint32_t>(5.0f));
  }
}

TEST(Resolver, KeepsOrWritesTheCellsThatOnlyRoundWhenTold) {
  const SmallFile f;
  // Keep leaves just the write of slot 0, while Write adds slots 1 and 2, which makes three.
  for (const auto& [choice, writes] :
       {std::pair{RoundedCells::Keep, 1u}, std::pair{RoundedCells::Write, 3u}}) {
    EditResolver resolver(f.path, f.opened, FileSystem::system(), nullptr);
    // The choice is set before the row is taken. With either choice, the rounding cells are
    // neither counted nor told as problems.
    resolver.setRoundedCells(choice);
    resolver.row(row(1, "1", "part 1", {text(1, "1"), text(0, "5"), text(2, "1")}), nullptr);
    EXPECT_EQ(resolver.rounded().count(), 0);
    EXPECT_EQ(resolver.problemCount(), 0);
    EXPECT_EQ(resolver.batch().writes.size(), writes);
  }
}

}  // namespace
}  // namespace zelmora::test
