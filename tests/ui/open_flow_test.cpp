// Start-up, the cover, the open flow with its cancel and its told failure, and the About box.
#include <QSignalSpy>
#include <QTest>

#include "tests/support/cache_builder.h"
#include "tests/ui/window_fixture.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::int32Bytes;
using test::PartSpec;
using test::rows;
using test::snapshot;
using test::texts;
using test::WindowFixture;

// Every control of the working area, the ones that take focus first.
QList<QWidget*> workingArea(const WindowFixture& f) {
  // findChildren searches the whole tree below each frame and returns hidden controls too, so
  // callers skip those before they check the cover.
  QList<QWidget*> controls;
  for (QWidget* frame :
       {static_cast<QWidget*>(f.controls().frame2), static_cast<QWidget*>(f.controls().frame3)}) {
    controls << frame->findChildren<QWidget*>();
  }
  return controls;
}

// Tests what is really on top: the control's centre is mapped into the central widget and childAt
// returns the topmost visible child there. A hit on the cover itself or on something inside it
// counts as covered. A hidden control is never the hit, so the answer only means something for
// visible ones.
bool underCover(const WindowFixture& f, const QWidget& control) {
  QWidget* client = f.window->centralWidget();
  const QPoint centre = control.mapTo(client, control.rect().center());
  const QWidget* hit = client->childAt(centre);
  return hit == f.controls().cover || f.controls().cover->isAncestorOf(hit);
}

// The first name is given as raw bytes, one per letter and not valid UTF-8. The list is expected
// to show them as "Дом", so opening this file also exercises the decoding of names.
CacheBuilder threeParts() {
  CacheBuilder builder;
  builder.part({.name = "\xc4\xee\xec"}).part({.name = "second"}).part({.name = "third"});
  return builder;
}

// The stored length contradicts the real three-letter name, so the load has to fail on the length
// field itself.
std::string negativeNameLength() {
  CacheBuilder builder;
  builder.part({.name = "bad", .nameLength = -1});
  return builder.bytes();
}

// 3001 parts without a single object: the refusal can come only from the number of parts, not from
// damaged contents.
std::string tooManyParts() {
  CacheBuilder builder;
  builder.parts(3001, 0);
  return builder.bytes();
}

// Each slot builds its own WindowFixture, so no window, file or recorded message passes from one
// test to the next. Qt Test runs a slot once per row when a slot of the same name with _data
// exists.
class OpenFlowTest : public QObject {
  Q_OBJECT

 private slots:
  void startsUnderTheCoverWithOnlyTheMenuReachable() {
    WindowFixture f;
    f.window->show();
    QCOMPARE(f.window->windowTitle(), QStringLiteral("Zelmora 1.1"));
    QVERIFY(!f.window->isFileLoaded());
    QCOMPARE(f.controls().cover->x(), 0);
    QCOMPARE(f.controls().mpb->width(), 0);
    const QList<QWidget*> controls = workingArea(f);
    // Guards the loop below, which would pass without checking anything if the frames had no
    // controls.
    QVERIFY(controls.size() > 60);
    for (const QWidget* control : controls) {
      if (control->isHidden()) {
        continue;
      }
      QVERIFY2(underCover(f, *control), qPrintable(control->objectName()));
      // isEnabledTo also takes disabled parents into account, so a control inside a disabled frame
      // passes although its own enabled flag is still set. Only a control that is both enabled and
      // reachable with Tab fails.
      QVERIFY2(!(control->isEnabledTo(f.window.get()) && control->focusPolicy() & Qt::TabFocus),
               qPrintable(control->objectName()));
    }
    QCOMPARE(f.controls().frame2->title(), QString());
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Вложенные объекты"));
    QVERIFY(f.window->state().path.empty());
  }

  void aboutBoxShowsItsSixLines() {
    WindowFixture f;
    f.controls().pro->trigger();
    QCOMPARE(f.toolkit.messages().size(), 1U);
    QCOMPARE(f.toolkit.messages()[0].title, QStringLiteral("О программе"));
    // The lines are separated by a lone carriage return, and two of the six are empty. The check
    // after this one makes sure that no line feed slips in.
    QCOMPARE(f.toolkit.messages()[0].text.split(QLatin1Char('\r')),
             QStringList({"Программа Zelmora - редактор файлов cache.bin", "", "Автор: Brisvel",
                          "Идея: Ordunt", "", "27 октября, 2006 год"}));
    QVERIFY(!f.toolkit.messages()[0].text.contains(QLatin1Char('\n')));
  }

  void dialogAsksForAnExistingBinFile() {
    WindowFixture f;
    // The answer is queued first because the trigger runs the whole flow before it returns. The
    // toolkit records the request even when the answer is a cancel, so title and filter can be
    // read afterwards.
    f.toolkit.cancelNextDialog();
    f.controls().opf->trigger();
    QCOMPARE(f.toolkit.dialogs().size(), 1U);
    QCOMPARE(f.toolkit.dialogs()[0].title, QStringLiteral("Открыть файл cache.bin"));
    QCOMPARE(f.toolkit.dialogs()[0].filter, QStringLiteral("Файлы cache.bin (*.bin)"));
  }

  // A failed open changes nothing, as a cancel does, but says which file did not open, why, and
  // which file stays open.
  void cancelOrFailureChangesNothing_data() {
    QTest::addColumn<bool>("loadedBefore");
    QTest::addColumn<QByteArray>("chosen");  // the chosen file's bytes; none for a cancel
    QTest::addColumn<QString>("reason");
    // Turns the built file into a non-null QByteArray. A null one is kept for the cancel rows, and
    // the test tells the two kinds of row apart by that alone.
    const auto bytes = [](const std::string& b) { return QByteArray::fromStdString(b); };
    QTest::newRow("cancel before a load") << false << QByteArray() << QString();
    QTest::newRow("cancel after a load") << true << QByteArray() << QString();
    QTest::newRow("negative name length before a load")
        << false << bytes(negativeNameLength()) << QStringLiteral("отрицательная длина имени");
    QTest::newRow("negative name length after a load")
        << true << bytes(negativeNameLength()) << QStringLiteral("отрицательная длина имени");
    QTest::newRow("too many parts after a load")
        << true << bytes(tooManyParts()) << QStringLiteral("записей больше");
  }

  void cancelOrFailureChangesNothing() {
    QFETCH(bool, loadedBefore);
    QFETCH(QByteArray, chosen);
    QFETCH(QString, reason);
    WindowFixture f;
    QSignalSpy loaded(f.window.get(), &EditorWindow::fileLoaded);
    const std::string first = f.dir.write("first.bin", threeParts().bytes());
    // Puts the window in a state where a stray reset would show: a selected part, typed but
    // unsaved text, a search value and a progress bar with some width. Right after a load many of
    // these would be empty, and clearing them would go unnoticed.
    if (loadedBefore) {
      f.open(first);
      f.window->selectPart(1);
      f.controls().pravo[0]->setText("typed");
      f.controls().kX->setText("5");
      f.window->setProgressWidth(600);
    }
    const QStringList before = snapshot(*f.window);
    const std::size_t tableSize = f.window->state().partTable.entries().size();
    // isNull is the marker of a cancel row. Such a row still writes an empty bad.bin below, but
    // never opens it.
    const bool cancel = chosen.isNull();
    const std::string bad = f.dir.write("bad.bin", chosen.toStdString());
    if (cancel) {
      f.toolkit.cancelNextDialog();
      f.window->openFlow();
    } else {
      f.open(bad);
    }
    QCOMPARE(snapshot(*f.window), before);
    QCOMPARE(f.window->isFileLoaded(), loadedBefore);
    // The part table is compared apart from the snapshot. If a failed load had already replaced
    // it, later selections would work on the wrong file.
    QCOMPARE(f.window->state().partTable.entries().size(), tableSize);
    // The spy was attached before the first load, so that load accounts for the single signal and
    // the cancel or failure must add none.
    QCOMPARE(loaded.count(), loadedBefore ? 1 : 0);
    QCOMPARE(f.toolkit.beeps(), 0);
    if (cancel) {
      QVERIFY(f.toolkit.messages().empty());
      return;
    }
    // One message in all also shows that the successful first open said nothing.
    QCOMPARE(f.toolkit.messages().size(), 1U);
    QCOMPARE(f.toolkit.messages()[0].title, QStringLiteral("Ошибка"));
    const QStringList lines = f.toolkit.messages()[0].text.split(QLatin1Char('\r'));
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[0], QStringLiteral("Не удалось открыть файл."));
    QCOMPARE(lines[1], QStringLiteral("Файл: ") + QString::fromStdString(bad));
    // Only the start of the reason is fixed, so the text may go on with details. The whole line is
    // printed on a mismatch.
    QVERIFY2(lines[2].startsWith(QStringLiteral("Причина: ") + reason), qPrintable(lines[2]));
    QCOMPARE(lines[3], loadedBefore ? QStringLiteral("Открытым остаётся прежний файл: ") +
                                          QString::fromStdString(first) + QLatin1Char('.')
                                    : QStringLiteral("Ни один файл не открыт."));
  }

  void failedOpenKeepsBrowsingAndSavingTheFileBefore() {
    WindowFixture f;
    const std::string first = f.dir.write("first.bin", threeParts().bytes());
    f.open(first);
    f.open(f.dir.write("bad.bin", negativeNameLength()));
    QCOMPARE(f.toolkit.messages().size(), 1U);
    f.window->selectPart(2);
    // The third part is selected after the failed open, so its values have to come from first.bin.
    // The builder's default for the slot shows as "0".
    QCOMPARE(f.controls().pravo[0]->text(), QStringLiteral("0"));
    f.controls().pravo[0]->setText("1.5");
    f.window->savePart();
    // The open's message, and none from the save.
    QCOMPARE(f.toolkit.messages().size(), 1U);
    // The expected file is built anew and only the four bytes of the third part's first value are
    // replaced. Comparing whole files then proves that nothing else was touched and that the save
    // did not go to bad.bin.
    std::string expected = threeParts().bytes();
    expected.replace(static_cast<std::size_t>(threeParts().partValueOffset(2)), 4,
                     test::floatBytes(1.5f));
    QCOMPARE(test::readWholeFile(first), expected);
    QCOMPARE(f.window->state().path, first);
  }

  void loadListsThePartsAndMovesTheCoverAway() {
    WindowFixture f;
    f.window->show();
    QSignalSpy loaded(f.window.get(), &EditorWindow::fileLoaded);
    f.open(f.dir.write("cache.bin", threeParts().bytes()));
    QCOMPARE(rows(*f.controls().list1), QStringList({"Дом", "second", "third"}));
    // Loading selects no row; -1 stands for no selection.
    QCOMPARE(f.window->selectedPart(), -1);
    QCOMPARE(f.controls().frame2->title(), QStringLiteral("Части: 3"));
    QCOMPARE(f.controls().list2->count(), 0);
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Вложенные объекты"));
    // The joined string is empty only if each of the boxes is empty, so one comparison covers them
    // all.
    QCOMPARE(texts(f.controls().pravo).join(""), QString());
    QCOMPARE(texts(f.controls().levo).join(""), QString());
    QVERIFY(f.window->isFileLoaded());
    // Integer division: 20000 / 15 gives 1333 pixels, which takes the cover off the working area.
    // The loop at the end checks the effect control by control.
    QCOMPARE(f.controls().cover->x(), 20000 / 15);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(f.window->state().partTable.partCount(), 3);
    // One entry more than there are parts: three parts give four counts.
    QCOMPARE(f.window->state().objectCounts.size(), 4U);
    for (const QWidget* control : workingArea(f)) {
      if (!control->isHidden()) {
        QVERIFY2(!underCover(f, *control), qPrintable(control->objectName()));
        QVERIFY(control->isEnabledTo(f.window.get()));
      }
    }
  }

  void headerOnlyFileLoadsWithNoParts() {
    WindowFixture f;
    // Twelve bytes with nothing after them are a valid file with zero parts, not an error. Their
    // value plays no role here.
    f.open(f.dir.write("cache.bin", std::string(12, 'h')));
    QVERIFY(f.window->isFileLoaded());
    QCOMPARE(f.controls().list1->count(), 0);
    QCOMPARE(f.controls().frame2->title(), QStringLiteral("Части: 0"));
  }

  void secondFileEmptiesBoxesAndKeepsTheObjectCaption() {
    WindowFixture f;
    CacheBuilder first;
    // Two parts with three objects each. The object count of 3 matters below, where the caption of
    // this first file is still expected.
    first.parts(2, 3);
    f.open(f.dir.write("first.bin", first.bytes()));
    f.window->selectPart(1);
    f.window->selectObject(2);
    f.window->setProgressWidth(1200);
    f.controls().find1->setText("part");
    QSignalSpy loaded(f.window.get(), &EditorWindow::fileLoaded);
    // -1 is no possible width, so a signal that never arrives cannot pass for a measured one.
    int widthAtSignal = -1;
    // Reads the width while the signal is being emitted. This pins the order: fileLoaded comes
    // first, with the bar still at 1200 / 15 = 80 pixels, and the bar goes back to 0 only
    // afterwards. A listener that reads the bar depends on this.
    connect(f.window.get(), &EditorWindow::fileLoaded, this,
            [&] { widthAtSignal = f.controls().mpb->width(); });

    const std::string second = f.dir.write("second.bin", threeParts().bytes());
    f.open(second);
    QCOMPARE(loaded.count(), 1);
    QCOMPARE(widthAtSignal, 1200 / 15);
    QCOMPARE(f.controls().mpb->width(), 0);
    QCOMPARE(rows(*f.controls().list1).size(), 3);
    QCOMPARE(f.controls().list2->count(), 0);
    QVERIFY(f.window->state().objectList.empty());
    QCOMPARE(texts(f.controls().pravo).join(""), QString());
    QCOMPARE(texts(f.controls().levo).join(""), QString());
    // This 3 counts the objects of the part selected in the first file, not the three parts of the
    // second. The caption stays although the object list is already empty.
    QCOMPARE(f.controls().frame3->title(), QStringLiteral("Объекты: 3"));
    QCOMPARE(f.controls().find1->text(), QStringLiteral("part"));
    QCOMPARE(f.window->state().path, second);
  }
};

}  // namespace
}  // namespace zelmora

// Creates the QApplication and runs the slots. The moc file is included after it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(zelmora::OpenFlowTest)
#include "open_flow_test.moc"
