/*
 * Feeds findNext a list held in memory and checks, click by click, which row it selects and where
 * the cursor ends up. The cursor is the row the next click starts from, and it goes back to 0 when
 * it reaches the row count. A click that gets to the end without a match only wraps; the rows
 * above are left to the following click.
 */
#include "search/find_next.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "tests/support/case_name.h"

namespace zelmora {
namespace {

// Records selected rows in order and never clears them itself, so a test with several clicks has
// to empty the list between them.
class FakeList : public NameList {
 public:
  explicit FakeList(QStringList rows) : m_rows(std::move(rows)) {}

  int rowCount() const override { return static_cast<int>(m_rows.size()); }
  QString rowText(int row) const override { return m_rows.at(row); }
  void selectRow(int row) override { selected.push_back(row); }

  std::vector<int> selected;

 private:
  QStringList m_rows;
};

constexpr int kNone = -1;

// The cursor is checked even when nothing is selected, because such a click can still wrap it.
struct Click {
  QString text;
  int selects;  // kNone when the click selects nothing
  FindCursor cursorAfter;
};

struct FindCase {
  const char* what;
  QStringList rows;
  FindCursor cursor;
  std::vector<Click> clicks;
};

class FindNextTest : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindNextTest, SelectsAndMovesTheCursorClickByClick) {
  const FindCase& c = GetParam();
  FakeList list(c.rows);
  FindCursor cursor = c.cursor;
  for (std::size_t i = 0; i < c.clicks.size(); ++i) {
    const Click& click = c.clicks[i];
    list.selected.clear();
    findNext(click.text, list, cursor);
    const std::vector<int> expected =
        click.selects == kNone ? std::vector<int>{} : std::vector<int>{click.selects};
    EXPECT_EQ(list.selected, expected) << "click " << i;
    EXPECT_EQ(cursor, click.cursorAfter) << "click " << i;
  }
}

// "ALPHA" matches rows 0 and 2 whatever the case, "bet" matches rows 1 and 2 because it may stand
// anywhere in a row, and "beta" matches row 1 alone.
const QStringList kGreek = {"alpha", "beta", "Alphabet"};

// With the cursor at 2, "beta" meets no match in the last row and wraps to 0; the second click
// then finds row 1. Empty text still wraps a cursor of 5 in a list of three.
INSTANTIATE_TEST_SUITE_P(
    States, FindNextTest,
    ::testing::Values(FindCase{"AlphaWalkWrapsAfterTheLastMatch",
                               kGreek,
                               0,
                               {{"ALPHA", 0, 1}, {"ALPHA", 2, 0}, {"ALPHA", 0, 1}}},
                      FindCase{"NoMatchToTheEndWrapsWithoutSearchingFromTheTop",
                               kGreek,
                               2,
                               {{"beta", kNone, 0}, {"beta", 1, 2}}},
                      FindCase{"RowIsComparedWithoutItsOuterSpaces", {" box "}, 0, {{"box", 0, 0}}},
                      FindCase{"SearchTextKeepsItsOwnSpaces", {" box "}, 0, {{" box", kNone, 0}}},
                      FindCase{"OnlySpacesAreRemovedFromTheRow", {"\tbox\t"}, 0, {{"\tb", 0, 0}}},
                      FindCase{"InnerSpacesStay", {"a  b", "a b"}, 0, {{"a b", 1, 0}}},
                      FindCase{"EmptyTextSelectsNothingAndKeepsTheCursor",
                               kGreek,
                               1,
                               {{"", kNone, 1}, {"", kNone, 1}}},
                      FindCase{"EmptyTextWrapsACursorPastTheEnd", kGreek, 5, {{"", kNone, 0}}},
                      FindCase{"EmptyList", {}, 0, {{"a", kNone, 0}}},
                      FindCase{"CursorBeyondAShrunkListWrapsThenSearchesFromTheTop",
                               {"object 0", "object 1", "object 2"},
                               7,
                               {{"object", kNone, 0}, {"object", 0, 1}}},
                      FindCase{
                          "NewTextGoesOnFromTheCursor", kGreek, 0, {{"a", 0, 1}, {"ALPHA", 2, 0}}},
                      FindCase{"MatchInTheLastRowStartsTheNextClickAtTheTop",
                               kGreek,
                               0,
                               {{"bet", 1, 2}, {"bet", 2, 0}, {"bet", 1, 2}}},
                      FindCase{"CyrillicFoldsCase",
                               {"Дом", "ЗАМОК_1", "мост"},
                               0,
                               {{"замок", 1, 2}, {"ДОМ", kNone, 0}, {"ДОМ", 0, 1}}}),
    test::CaseName{});

// The selection of a row may refill other lists; the wrap looks at this list's count afterwards.
TEST(FindNext, WrapsByTheRowCountAfterTheSelection) {
  class ShrinkingList : public FakeList {
   public:
    ShrinkingList() : FakeList({"a", "b", "c"}) {}
    int rowCount() const override { return m_count; }
    // Row 0 matches and the next row would be 1. The count is 1 by then, so the cursor wraps to 0;
    // the earlier count of 3 would have left it at 1.
    void selectRow(int row) override {
      FakeList::selectRow(row);
      m_count = 1;
    }

   private:
    int m_count = 3;
  };
  ShrinkingList list;
  FindCursor cursor = 0;
  findNext("a", list, cursor);
  EXPECT_EQ(list.selected, std::vector<int>{0});
  EXPECT_EQ(cursor, 0);
}

}  // namespace
}  // namespace zelmora
