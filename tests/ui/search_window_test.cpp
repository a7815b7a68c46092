// The name search and the coordinate search driven through the buttons and boxes of the real
// window: what they select, what the boxes show afterwards, and what resets them.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <array>
#include <filesystem>

#include "search/coordinate_search.h"
#include "tests/support/cache_builder.h"
#include "tests/support/failing_file_system.h"
#include "tests/ui/window_fixture.h"
#include "text/value_text.h"
#include "ui/search_controller.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::FailingFileSystem;
using test::ObjectSpec;
using test::PartSpec;
using test::rows;
using test::texts;
using test::WindowFixture;

// Slots 0 to 2 take the coordinates and slots 3 to 13 get fixed filler, so two objects built here
// differ only in position and name, and slot 10 holds 11.
ObjectSpec objectAt(float x, float y, float z, std::string name = "o") {
  ObjectSpec object{.name = std::move(name)};
  object.values = {x, y, z, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
  return object;
}

// Expected texts go through formatValue, so shown(0.5f) is "0,5" with a comma.
QString shown(float value) {
  return QString::fromStdString(formatValue(value));
}

// Replaces the text of a box as the user would: every key raises its Change.
void retype(QLineEdit* box, const QString& text) {
  // The explicit Backspace matters when text is empty: keyClicks would then send no key at all and
  // the old text would stay.
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Backspace);
  QTest::keyClicks(box, text);
}

void typeCoordinates(const FormControls& c, const QString& x, const QString& y, const QString& z,
                     const QString& tolerance) {
  // Typing is itself a change that puts the search cursor back to its start, so the boxes have to
  // be filled before the first click of a sequence, not between clicks.
  retype(c.kX, x);
  retype(c.kY, y);
  retype(c.kZ, z);
  retype(c.pog, tolerance);
}

void click(QPushButton* button) {
  QTest::mouseClick(button, Qt::LeftButton);
}

const SearchController& searches(const WindowFixture& f) {
  return f.window->searchController();
}

// Two matches in part 0, one in part 2, of 4 parts and the end entry.
CacheBuilder coordinateFile() {
  // With X, Y and Z at 0 and a tolerance of 1 the matches are "a", "b" and "c". The X of "c" is -1
  // and its Y is 1, both exactly on a bound of -1..1, so the file also pins that the bounds are
  // inclusive. The other objects lie at 2 or beyond on each axis.
  CacheBuilder builder;
  builder.part({.name = "first",
                .objects = {objectAt(2, 2, 2), objectAt(0.5f, 0, -0.5f, "a"), objectAt(9, 9, 9),
                            objectAt(0, 0, 0, "b")}});
  builder.part({.name = "empty"});
  builder.part({.name = "third", .objects = {objectAt(3, 3, 3), objectAt(-1, 1, 0, "c")}});
  builder.part({.name = "last", .objects = {objectAt(7, 7, 7)}});
  return builder;
}

// Qt Test runs each private slot as one test. Each builds its own window and temporary directory,
// so no cursor or selection carries over from one test to the next.
class SearchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void partNameSearchStepsThroughTheMatchesAndWraps() {
    WindowFixture f;
    CacheBuilder builder;
    builder.part({.name = "alpha", .objects = {objectAt(1, 2, 3)}})
        .part({.name = "beta"})
        .part({.name = "Alphabet", .objects = {objectAt(4, 5, 6), objectAt(7, 8, 9)}});
    f.open(f.dir.write("cache.bin", builder.bytes()));
    // "ALPHA" has to find both "alpha" and "Alphabet", which covers letter case and a name longer
    // than the text searched for. "beta" between them has to be skipped.
    QTest::keyClicks(f.controls().find1, "ALPHA");
    click(f.controls().command4);
    QCOMPARE(f.window->selectedPart(), 0);
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Объекты: 1"));
    click(f.controls().command4);
    QCOMPARE(f.window->selectedPart(), 2);
    QCOMPARE(rows(*f.controls().list2), (QStringList{"o", "o"}));
    // The match in part 2 is the last row of three, so the cursor is already back at 0 and the
    // third click finds part 0 without an empty click in between.
    QCOMPARE(searches(f).partFindCursor(), 0);
    click(f.controls().command4);
    QCOMPARE(f.window->selectedPart(), 0);
  }

  void objectNameSearchAfterTheListShrankStartsAgainNextClick() {
    WindowFixture f;
    CacheBuilder builder;
    // Part 0 gets 8 objects and part 1 gets 3, so a cursor left by a search in the first list can
    // lie past the end of the second.
    builder.parts(1, 8).parts(1, 3);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    f.window->selectPart(0);
    QTest::keyClicks(f.controls().find2, "OBJECT 6");
    click(f.controls().command5);
    QCOMPARE(f.window->selectedObject(), 6);
    // The cursor holds the row after the match: 6 was found, so the next click would begin at 7.
    QCOMPARE(searches(f).objectFindCursor(), 7);

    // Neither the selection of another part nor the new text resets this cursor, unlike the
    // coordinate search. It still stands at 7 while the list has 3 rows, so the next click finds
    // nothing, drops the object selection and sets the cursor to 0.
    f.window->selectPart(1);
    retype(f.controls().find2, "object");
    click(f.controls().command5);
    QCOMPARE(f.window->selectedObject(), -1);
    // Joining the texts checks all the object boxes at once: the result is empty only if each box
    // is.
    QCOMPARE(texts(f.controls().levo).join(""), QString());
    QCOMPARE(searches(f).objectFindCursor(), 0);
    click(f.controls().command5);
    QCOMPARE(f.window->selectedObject(), 0);
    // The boxes have to show the object of part 1, so the expected value is taken from specs()[1].
    QCOMPARE(f.controls().levo[0]->text(), shown(builder.specs()[1].objects[0].values[0]));
  }

  void coordinateSearchSelectsThePartThenTheObject() {
    WindowFixture f;
    const CacheBuilder builder = coordinateFile();
    f.open(f.dir.write("cache.bin", builder.bytes()));
    const FormControls& c = f.controls();
    // The ranges are -1..1 for X, -0.5..1.5 for Y and -1..1 for Z. Objects 1 and 3 of part 0 and
    // object 1 of part 2 lie inside them.
    typeCoordinates(c, "0", "0.5", "0", "1");

    click(c.command6);
    QCOMPARE(f.window->selectedPart(), 0);
    QCOMPARE(f.window->selectedObject(), 1);
    QCOMPARE(c.levo[0]->text(), shown(0.5f));
    QCOMPARE(c.levo[10]->text(), QStringLiteral("Разделитель"));
    // The click also fills the part's boxes, as a selection of the part would.
    QCOMPARE(c.pravo[0]->text(), shown(builder.specs()[0].values[0]));
    QCOMPARE(c.mpb->width(), 0);

    // The search goes on inside the same part after object 1. Object 2 at (9, 9, 9) is passed
    // over.
    click(c.command6);
    QCOMPARE(f.window->selectedObject(), 3);
    click(c.command6);
    QCOMPARE(f.window->selectedPart(), 2);
    QCOMPARE(f.window->selectedObject(), 1);
    QCOMPARE(c.levo[0]->text(), shown(-1));
    QCOMPARE(c.frame3->title(), QStringLiteral("Объекты: 2"));
    // The match is in part 2, and 5 counts the 4 parts and the end entry.
    QCOMPARE(c.mpb->width(), twipsToPixels(progressWidth(2, 5)));

    // After the last match a click runs to the end, selects nothing and starts over.
    click(c.command6);
    QCOMPARE(f.window->selectedPart(), 2);
    QCOMPARE(f.window->selectedObject(), 1);
    QCOMPARE(searches(f).searchCursor(), SearchCursor{});
    // The cursor is back at its start but the bar is not: it keeps the width it reached at the end
    // of the run.
    QCOMPARE(c.mpb->width(), twipsToPixels(1932));
    click(c.command6);
    QCOMPARE(f.window->selectedPart(), 0);
    QCOMPARE(f.window->selectedObject(), 1);
  }

  void editingABoxEvenToTheSameTextStartsOver() {
    // Each box gets a fresh window, so a reset seen here comes from that box alone.
    for (int box = 0; box < 4; ++box) {
      WindowFixture f;
      f.open(f.dir.write("cache.bin", coordinateFile().bytes()));
      const FormControls& c = f.controls();
      typeCoordinates(c, "0", "0", "0", "1");
      click(c.command6);
      // The second click moves past object 1. Without it, a search that went on and one that
      // started over could not be told apart below.
      click(c.command6);
      QCOMPARE(f.window->selectedObject(), 3);
      const int width = c.mpb->width();
      QLineEdit* edited = std::array{c.kX, c.kY, c.kZ, c.pog}[static_cast<std::size_t>(box)];
      // One Backspace empties the box, since its text is a single character, and the same
      // character is then typed again. The final text is unchanged, so the reset must come from
      // the edit and not from a comparison of texts.
      QTest::keyClick(edited, Qt::Key_Backspace);
      QTest::keyClicks(edited, box == 3 ? "1" : "0");
      QCOMPARE(searches(f).searchCursor(), SearchCursor{});
      // Editing resets the cursor but leaves the bar as it was.
      QCOMPARE(c.mpb->width(), width);
      // A search that had not been reset would go on after object 3 and select part 2.
      click(c.command6);
      QCOMPARE(f.window->selectedPart(), 0);
      QCOMPARE(f.window->selectedObject(), 1);
    }
  }

  void anEmptyBoxMakesTheButtonDoNothing() {
    for (int box = 0; box < 4; ++box) {
      WindowFixture f;
      f.open(f.dir.write("cache.bin", coordinateFile().bytes()));
      const FormControls& c = f.controls();
      typeCoordinates(c, "0", "0", "0", "1");
      click(c.command6);
      QLineEdit* emptied = std::array{c.kX, c.kY, c.kZ, c.pog}[static_cast<std::size_t>(box)];
      retype(emptied, "");
      // Taken after the box was emptied, so the comparison covers the effect of the click alone.
      // Emptying the box has already reset the cursor, and the click must not move it.
      const QStringList before = test::snapshot(*f.window);
      click(c.command6);
      QCOMPARE(test::snapshot(*f.window), before);
      QCOMPARE(searches(f).searchCursor(), SearchCursor{});
      QVERIFY(f.toolkit.messages().empty());
    }
  }

  void aNewOpenStartsOverAndEmptiesTheBar() {
    WindowFixture f;
    f.open(f.dir.write("cache.bin", coordinateFile().bytes()));
    const FormControls& c = f.controls();
    // A tolerance of 0 narrows each range to one value, and only object "c" in part 2 has exactly
    // these coordinates.
    typeCoordinates(c, "-1", "1", "0", "0");
    click(c.command6);
    QCOMPARE(f.window->selectedPart(), 2);
    // The bar has to be visibly filled first, or the width of 0 after the second open would prove
    // nothing.
    QVERIFY(c.mpb->width() > 0);

    CacheBuilder other;
    // The matches lie in parts 0 and 1, before the place where the first search stopped. A cursor
    // kept across the open would miss both.
    other.part({.name = "one", .objects = {objectAt(-1, 1, 0)}})
        .part({.name = "two", .objects = {objectAt(-1, 1, 0)}});
    f.open(f.dir.write("other.bin", other.bytes()));
    QCOMPARE(c.mpb->width(), 0);
    QCOMPARE(searches(f).searchCursor(), SearchCursor{});
    // The boxes are not typed again: their text outlives the open and serves the new file.
    click(c.command6);
    QCOMPARE(f.window->selectedPart(), 0);
    QCOMPARE(f.window->selectedObject(), 0);
  }

  void toleranceTakesTwoCharacters() {
    WindowFixture f;
    f.open(f.dir.write("cache.bin", coordinateFile().bytes()));
    // The third key is dropped by the box, so "123" ends as "12".
    retype(f.controls().pog, "123");
    QCOMPARE(f.controls().pog->text(), QStringLiteral("12"));
  }

  void aFileThatCannotBeOpenedIsReported() {
    WindowFixture f;
    const std::string path = f.dir.write("cache.bin", coordinateFile().bytes());
    f.open(path);
    typeCoordinates(f.controls(), "0", "0", "0", "1");
    click(f.controls().command6);
    const SearchCursor cursor = searches(f).searchCursor();
    // The window has the file loaded already, but each click opens it again to search, so removing
    // it makes the second click fail.
    std::filesystem::remove(path);
    click(f.controls().command6);
    QCOMPARE(f.toolkit.messages().size(), 1U);
    const test::ShownMessage& shownMessage = f.toolkit.messages().front();
    QCOMPARE(shownMessage.title, QStringLiteral("Ошибка"));
    QVERIFY(shownMessage.text.startsWith(QStringLiteral("Не удалось открыть файл для поиска.")));
    QVERIFY(shownMessage.text.contains(QString::fromStdString(path)));
    // A failed click keeps its place, so the search can go on once the file is readable again.
    QCOMPARE(searches(f).searchCursor(), cursor);
  }

  void aReadThatFailsIsReportedAndTheCursorStays() {
    FailingFileSystem fileSystem;
    WindowFixture f(fileSystem);
    f.open(f.dir.write("cache.bin", coordinateFile().bytes()));
    typeCoordinates(f.controls(), "0", "0", "0", "1");
    click(f.controls().command6);
    const SearchCursor cursor = searches(f).searchCursor();
    // Calls are numbered from 0, so the count of reads made so far is the number of the next one:
    // the first read of the coming click fails.
    fileSystem.failCall(FailingFileSystem::Call::Read,
                        fileSystem.calls(FailingFileSystem::Call::Read));
    click(f.controls().command6);
    QCOMPARE(f.toolkit.messages().size(), 1U);
    QVERIFY(f.toolkit.messages().front().text.startsWith(
        QStringLiteral("Поиск прерван: не удалось прочитать файл.")));
    QCOMPARE(searches(f).searchCursor(), cursor);
    // The file opened for the search is closed on the failing path too.
    QCOMPARE(fileSystem.openFiles(), 0);
    // Only that one read fails, so this click works and goes on from the kept cursor to object 3
    // instead of finding object 1 again.
    click(f.controls().command6);
    QCOMPARE(f.window->selectedObject(), 3);
  }

  // Every part's listing fails on a damaged object after its match: each click shows that
  // part's one message and ends, and the next click goes on with the part after it.
  void aFailedSelectionEndsTheClickWithOneMessage() {
    constexpr int kParts = 40;
    CacheBuilder builder;
    for (int k = 0; k < kParts; ++k) {
      // The first object matches the search. The second has a name length of -1, which makes the
      // listing fail once the part is selected.
      builder.part(PartSpec{.name = "p" + std::to_string(k),
                            .objects = {objectAt(0, 0, 0), {.name = "bad", .nameLength = -1}}});
    }
    WindowFixture f;
    f.open(f.dir.write("cache.bin", builder.bytes()));
    // The open succeeds because the damaged objects are not listed until their part is selected.
    QVERIFY(f.window->isFileLoaded());
    typeCoordinates(f.controls(), "0", "0", "0", "1");
    for (int clicks = 1; clicks <= 3; ++clicks) {
      click(f.controls().command6);
      QCOMPARE(f.toolkit.messages().size(), static_cast<std::size_t>(clicks));
      const QString text = f.toolkit.messages().back().text;
      QVERIFY2(text.startsWith(QStringLiteral("Не удалось прочитать список объектов части.")),
               qPrintable(text));
      // Click 1 stops at p0, click 2 at p1 and click 3 at p2. The quotes around the name keep p1
      // from being accepted in a message about p10.
      QVERIFY2(text.contains(QStringLiteral("«p%1»").arg(clicks - 1)), qPrintable(text));
      QCOMPARE(f.window->selectedPart(), clicks - 1);
      // The cursor points at the start of the next part: after click 1 it is part 1 with the other
      // fields at their defaults. Staying in the failed part would show the same message forever.
      QCOMPARE(searches(f).searchCursor(), (SearchCursor{.partIndex = clicks}));
    }
  }

  void aBoundBeyondSinglePrecisionIsReportedAndNothingIsSearched() {
    WindowFixture f;
    f.open(f.dir.write("cache.bin", coordinateFile().bytes()));
    const FormControls& c = f.controls();
    // Y becomes 1 followed by 39 zeros, 1e39, while the largest float is about 3.4e38. The
    // tolerance of 0 leaves that value as the bound itself.
    typeCoordinates(c, "0", "1" + QString(39, '0'), "0", "0");
    click(c.command6);
    QCOMPARE(f.toolkit.messages().size(), 1U);
    QVERIFY(f.toolkit.messages().front().text.startsWith(QStringLiteral("Координата Y")));
    // Nothing was selected after the open, so -1 shows that no part was reached.
    QCOMPARE(f.window->selectedPart(), -1);
    QCOMPARE(c.mpb->width(), 0);
  }
};

}  // namespace
}  // namespace zelmora

// The moc output is included after the class because Q_OBJECT is used in a .cpp and not in a
// header.
QTEST_MAIN(zelmora::SearchWindowTest)
#include "search_window_test.moc"
