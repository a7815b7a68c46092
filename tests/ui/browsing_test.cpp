// Selecting parts and objects: by code, by key and by mouse, what the boxes, lists and
// captions show, and what the user is told when the file cannot be read.
#include <QApplication>
#include <QHelpEvent>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <filesystem>
#include <fstream>

#include "tests/support/cache_builder.h"
#include "tests/support/failing_file_system.h"
#include "tests/ui/window_fixture.h"
#include "text/value_text.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::FailingFileSystem;
using test::rows;
using test::texts;
using test::WindowFixture;

// Builds the expected texts with formatValue itself, so these tests check which value lands in
// which box and leave the format to its own tests.
template <std::size_t N>
QStringList formatted(const std::array<float, N>& values) {
  QStringList result;
  for (float value : values) {
    result.append(QString::fromStdString(formatValue(value)));
  }
  return result;
}

// The names CacheBuilder gives its objects, counted from 0 in each part.
QStringList objectNames(int count) {
  QStringList names;
  for (int j = 0; j < count; ++j) {
    names.append(QStringLiteral("object %1").arg(j));
  }
  return names;
}

// Opening for both reading and writing keeps the rest of the file; writing alone would empty it
// first. Only the four bytes at offset change.
void overwriteFloat(const std::string& path, std::int32_t offset, float value) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offset);
  const std::string bytes = test::floatBytes(value);
  file.write(bytes.data(), 4);
}

// Each private slot is a test with its own window, folder and file, so no selection carries over.
// Slots ending in _data supply the rows for the slot of the same name.
class BrowsingTest : public QObject {
  Q_OBJECT

 private slots:
  void partSelectionShowsValuesAndListsObjects() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(3, 4);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    f.window->selectPart(1);
    QCOMPARE(f.window->selectedPart(), 1);
    QCOMPARE(texts(f.controls().pravo), formatted(builder.specs()[1].values));
    QCOMPARE(rows(*f.controls().list2), objectNames(4));
    // -1 means that nothing is selected; a newly chosen part starts without a chosen object.
    QCOMPARE(f.window->selectedObject(), -1);
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Объекты: 4"));
    QCOMPARE(texts(f.controls().levo).join(""), QString());
    const ObjectList& objects = f.window->state().objectList;
    QCOMPARE(objects.size(), 4U);
    for (int j = 0; j < 4; ++j) {
      // The offsets must belong to part 1: a list built from another part could still show the
      // same names.
      QCOMPARE(objects[static_cast<std::size_t>(j)].valueOffset, builder.objectValueOffset(1, j));
    }
  }

  void objectSelectionShowsItsValuesAndLeavesThePart() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(2, 3);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    f.window->selectPart(1);
    // An unsaved edit marks the part's boxes, so a refill caused by selecting an object would be
    // noticed.
    f.controls().pravo[4]->setText("typed");
    f.window->selectObject(2);
    QStringList expected = formatted(builder.specs()[1].objects[2].values);
    // Box 10 shows this word in place of its value.
    expected[10] = QStringLiteral("Разделитель");
    QCOMPARE(texts(f.controls().levo), expected);
    QCOMPARE(f.controls().pravo[4]->text(), QStringLiteral("typed"));
    QCOMPARE(f.window->selectedPart(), 1);
    QCOMPARE(f.window->selectedObject(), 2);
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Объекты: 3"));

    // Selecting another part does drop the typed text, and it empties the object's boxes.
    f.window->selectPart(0);
    QCOMPARE(texts(f.controls().levo).join(""), QString());
    QCOMPARE(texts(f.controls().pravo), formatted(builder.specs()[0].values));
  }

  void objectListFollowsThePart_data() {
    QTest::addColumn<int>("objects");
    QTest::newRow("no objects") << 0;
    QTest::newRow("one object") << 1;
    QTest::newRow("beyond the count limit") << 1500;
  }

  void objectListFollowsThePart() {
    QFETCH(int, objects);
    WindowFixture f;
    CacheBuilder builder;
    // The first part has two objects and one gets selected, so there are old rows and values to
    // clear. With 0 objects in the second part, leftovers would be the only thing to see.
    builder.parts(1, 2).parts(1, objects);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    f.window->selectPart(0);
    f.window->selectObject(1);
    f.window->selectPart(1);
    QCOMPARE(f.controls().list2->count(), objects);
    QCOMPARE(f.window->state().objectList.size(), static_cast<std::size_t>(objects));
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Объекты: %1").arg(objects));
    QCOMPARE(texts(f.controls().levo).join(""), QString());
  }

  void selectingTheSelectedRowAgainReadsTheFileAnew() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(2, 2);
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    f.window->selectPart(0);
    f.window->selectObject(1);
    // The file changes behind the window's back, so a value kept in memory would give the old
    // text. Adding 4 to the object's offset reaches its second float, shown in box 1.
    overwriteFloat(path, builder.partValueOffset(0), 42.5f);
    overwriteFloat(path, builder.objectValueOffset(0, 1) + 4, -3.0f);
    f.window->selectObject(1);
    QCOMPARE(f.controls().levo[1]->text(), QStringLiteral("-3"));
    f.window->selectPart(0);
    QCOMPARE(f.controls().pravo[0]->text(), QStringLiteral("42,5"));
    // Selecting the part again also drops the selected object's values, even though the row is the
    // same.
    QCOMPARE(f.controls().levo[1]->text(), QString());
  }

  void partCutAfterItsNameShowsZeros() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(1, 1).part({.name = "cut"});
    // The file ends exactly where the values of the second part would start. Its name is still
    // there, so it is listed; its 19 values read as 0, it has no objects, and no message appears.
    f.open(f.dir.write("cache.bin",
                       builder.bytesCutAt(static_cast<std::size_t>(builder.partValueOffset(1)))));
    QCOMPARE(rows(*f.controls().list1), QStringList({"part 0", "cut"}));
    f.window->selectPart(1);
    QCOMPARE(texts(f.controls().pravo), QStringList(19, QStringLiteral("0")));
    QCOMPARE(f.controls().list2->count(), 0);
    QVERIFY(f.toolkit.messages().empty());
  }

  void focusAloneSelectsNothingAndKeysSelect() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(3, 2);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    ListBox* list1 = f.controls().list1;
    // Focus by Tab must not select the first row, or a save could write to a part the user never
    // chose. The beep below shows that savePart found nothing selected.
    list1->setFocus(Qt::TabFocusReason);
    QVERIFY(list1->hasFocus());
    QCOMPARE(f.window->selectedPart(), -1);
    QCOMPARE(texts(f.controls().pravo).join(""), QString());
    f.window->savePart();
    QCOMPARE(f.toolkit.beeps(), 1);

    // With no row selected, the first Down goes to row 0 instead of skipping to row 1.
    QTest::keyClick(list1, Qt::Key_Down);
    QCOMPARE(f.window->selectedPart(), 0);
    QCOMPARE(texts(f.controls().pravo), formatted(builder.specs()[0].values));
    QTest::keyClick(list1, Qt::Key_Down);
    QCOMPARE(f.window->selectedPart(), 1);
    QCOMPARE(rows(*f.controls().list2), objectNames(2));

    ListBox* list2 = f.controls().list2;
    list2->setFocus(Qt::TabFocusReason);
    QCOMPARE(f.window->selectedObject(), -1);
    f.window->saveObject();
    QCOMPARE(f.toolkit.beeps(), 2);
    QTest::keyClick(list2, Qt::Key_Down);
    QCOMPARE(f.window->selectedObject(), 0);
    // End goes to the last row, which is 1 in a list of two.
    QTest::keyClick(list2, Qt::Key_End);
    QCOMPARE(f.window->selectedObject(), 1);
    QCOMPARE(f.controls().levo[10]->text(), QStringLiteral("Разделитель"));
  }

  // A name too long for its list shows cut short; its tooltip has the whole of it.
  void eachRowTellsItsWholeNameInItsTooltip() {
    const std::string longPart =
        "part with a name far too long for the list: " + std::string(40, 'p');
    const std::string longObject = "object with a name far too long: " + std::string(40, 'o');
    WindowFixture f;
    CacheBuilder builder;
    builder.part({.name = "short"})
        .part({.name = longPart, .objects = {{.name = "o1"}, {.name = longObject}}});
    f.open(f.dir.write("cache.bin", builder.bytes()));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    f.window->selectPart(1);
    const std::pair<ListBox*, QStringList> lists[] = {
        {f.controls().list1, {"short", QString::fromStdString(longPart)}},
        {f.controls().list2, {"o1", QString::fromStdString(longObject)}}};
    for (const auto& [list, names] : lists) {
      // Makes sure that the long name really does not fit; otherwise the test would not cover a
      // row cut short.
      QVERIFY(list->fontMetrics().horizontalAdvance(names[1]) > list->viewport()->width());
      for (int row = 0; row < names.size(); ++row) {
        const QPoint at = list->visualItemRect(list->item(row)).center();
        // Sends the help event directly instead of waiting for a hover. It needs the same point
        // twice, in viewport and in screen coordinates.
        QHelpEvent help(QEvent::ToolTip, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &help);
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), names[row]);
      }
      // Hiding may take a moment, so wait for it; the old tooltip could otherwise satisfy the
      // visibility check for the next list.
      QToolTip::hideText();
      QTRY_VERIFY(!QToolTip::isVisible());
    }
  }

  void mouseSelectsAndNoClickTakesTheSelectionAway() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(3, 2);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    f.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
    ListBox* list1 = f.controls().list1;
    // The rows have no area until the list is laid out, and a click at the centre of an empty
    // rectangle would miss.
    QTRY_VERIFY(!list1->visualItemRect(list1->item(2)).isEmpty());
    const QPoint third = list1->visualItemRect(list1->item(2)).center();
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, third);
    QCOMPARE(f.window->selectedPart(), 2);
    QCOMPARE(texts(f.controls().pravo), formatted(builder.specs()[2].values));
    // A click with Ctrl commonly toggles a row off, and a click below the last row commonly clears
    // the selection. Both must leave part 2 selected.
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, Qt::ControlModifier, third);
    QCOMPARE(f.window->selectedPart(), 2);
    QTest::mouseClick(list1->viewport(), Qt::LeftButton, {}, QPoint(5, list1->height() - 10));
    QCOMPARE(f.window->selectedPart(), 2);
  }

  void unreadableFileIsReportedAndListsStayInStep_data() {
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QString>("told");
    QTest::newRow("file gone") << true << QStringLiteral("Не удалось открыть файл для чтения.");
    QTest::newRow("listing fails")
        << false << QStringLiteral("Не удалось прочитать список объектов");
  }

  void unreadableFileIsReportedAndListsStayInStep() {
    QFETCH(bool, removeFile);
    QFETCH(QString, told);
    // Declared before the window so that it is destroyed after it.
    FailingFileSystem files;
    WindowFixture f(files);
    CacheBuilder builder;
    builder.parts(1, 2);
    test::PartSpec broken{.name = "broken"};
    broken.values[0] = 7.0f;
    // The negative name length makes listing the objects fail, but the part's own values come
    // before it and can still be read.
    broken.objects.push_back({.name = "o", .nameLength = -5});
    builder.part(broken);
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    // Fills the object list and the boxes first, so that the checks below prove they were emptied.
    f.window->selectPart(0);
    f.window->selectObject(0);
    if (removeFile) {
      // Removed only after opening, so both rows are still listed and the second can be selected.
      std::filesystem::remove(path);
    }
    f.window->selectPart(1);
    QCOMPARE(f.toolkit.messages().size(), 1U);
    const QString text = f.toolkit.messages()[0].text;
    QVERIFY2(text.startsWith(told), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("«broken»")));
    QVERIFY(text.contains(QString::fromStdString(path)));
    QCOMPARE(f.controls().list2->count(), 0);
    QVERIFY(f.window->state().objectList.empty());
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Объекты: 0"));
    QCOMPARE(texts(f.controls().levo).join(""), QString());
    // Without the file nothing can be read and the box is empty. When only the listing fails, the
    // value 7 was read before and stays.
    QCOMPARE(f.controls().pravo[0]->text(), removeFile ? QString() : QStringLiteral("7"));
    // A file opened for a read that then failed must be closed as well.
    QCOMPARE(files.openFiles(), 0);
  }

  void unreadableObjectEmptiesItsBoxes() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(1, 2);
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    f.window->selectPart(0);
    f.window->selectObject(0);
    std::filesystem::remove(path);
    f.window->selectObject(1);
    QCOMPARE(f.toolkit.messages().size(), 1U);
    QVERIFY(f.toolkit.messages()[0].text.contains(QStringLiteral("«object 1»")));
    QCOMPARE(texts(f.controls().levo).join(""), QString());
    // The selection moves to the new row although reading failed. The boxes are therefore emptied,
    // or they would show the values of object 0 under the name of object 1.
    QCOMPARE(f.window->selectedObject(), 1);
  }
};

}  // namespace
}  // namespace zelmora

// Supplies main with a QApplication and runs the slots. The class with Q_OBJECT is defined in this
// source file, so the generated moc code has to be included after it.
QTEST_MAIN(zelmora::BrowsingTest)
#include "browsing_test.moc"
