// Saving the boxes of a part or an object: which bytes change, the beep without a selection,
// the decimal point, and what the user is told when a text or the file fails.
#include <QPushButton>
#include <QTest>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>

#include "tests/support/cache_builder.h"
#include "tests/support/failing_file_system.h"
#include "tests/ui/window_fixture.h"
#include "ui/messages.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::FailingFileSystem;
using test::floatBytes;
using test::readWholeFile;
using test::texts;
using test::WindowFixture;

// Two parts with three objects each, enough for a neighbour before or after the edited block to
// reveal a write at the wrong offset.
CacheBuilder twoParts() {
  CacheBuilder builder;
  builder.parts(2, 3);
  return builder;
}

// The file's bytes with the float at offset replaced.
std::string withFloat(std::string bytes, std::int32_t offset, float value) {
  // Four bytes are replaced by four, so the length stays and later offsets remain valid. That is
  // why calls can be nested to change several values.
  return bytes.replace(static_cast<std::size_t>(offset), 4, floatBytes(value));
}

// The tests share one pattern: write a built file, edit boxes, save, then compare the whole file
// with the builder's bytes plus the expected floats. A stray write anywhere fails the comparison.
class SavingTest : public QObject {
  Q_OBJECT

 private slots:
  void partSaveChangesOnlyTheEditedSlot() {
    WindowFixture f;
    const CacheBuilder builder = twoParts();
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    f.window->selectPart(1);
    // Typed with a point. The save rewrites the box with the decimal comma, as the check after the
    // click shows.
    f.controls().pravo[3]->setText("1.5");
    f.controls().command1->click();
    QCOMPARE(f.controls().pravo[3]->text(), QStringLiteral("1,5"));
    // Each value is a 4-byte float, so slot 3 starts 3 * 4 = 12 bytes into the part's block.
    const std::string expected = withFloat(builder.bytes(), builder.partValueOffset(1) + 12, 1.5f);
    // Spells out 1.5 as the little-endian bytes 00 00 C0 3F, independent of floatBytes, which the
    // other comparisons rely on. The length 4 is needed because the literal starts with zero
    // bytes.
    QCOMPARE(
        readWholeFile(path).substr(static_cast<std::size_t>(builder.partValueOffset(1) + 12), 4),
        std::string("\0\0\xc0\x3f", 4));
    QVERIFY(readWholeFile(path) == expected);
    QVERIFY(f.toolkit.messages().empty());
    QCOMPARE(f.toolkit.beeps(), 0);
  }

  void objectSaveNeverWritesTheSeparator() {
    WindowFixture f;
    const CacheBuilder builder = twoParts();
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    f.window->selectPart(0);
    f.window->selectObject(2);
    f.controls().levo[0]->setText("-2.25");
    // Slot 10 is the separator. A number typed there must not reach the file, yet it still takes
    // up its place: slot 13 is written at 13 * 4 = 52 bytes into the block.
    f.controls().levo[10]->setText("999");
    f.controls().levo[13]->setText("7");
    f.controls().command2->click();
    const std::int32_t block = builder.objectValueOffset(0, 2);
    const std::string expected =
        withFloat(withFloat(builder.bytes(), block, -2.25f), block + 13 * 4, 7.0f);
    QVERIFY(readWholeFile(path) == expected);
    QCOMPARE(texts(f.controls().levo).first(), QStringLiteral("-2,25"));
    QVERIFY(f.toolkit.messages().empty());
  }

  void withoutASelectedRowOnlyBeeps_data() {
    QTest::addColumn<bool>("objectButton");
    QTest::newRow("part button right after an open") << false;
    QTest::newRow("object button right after a part selection") << true;
  }

  void withoutASelectedRowOnlyBeeps() {
    QFETCH(bool, objectButton);
    // Declared before the fixture that uses it, so it outlives the window. Here it makes no call
    // fail and only counts them.
    FailingFileSystem files;
    WindowFixture f(files);
    const CacheBuilder builder = twoParts();
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    if (objectButton) {
      f.window->selectPart(1);
    }
    QLineEdit* box = objectButton ? f.controls().levo[0] : f.controls().pravo[0];
    box->setText("1.5");
    // Taken after the load, which opens the file itself. An unchanged count after the click proves
    // that the save stopped before it touched the file.
    const int opens = files.calls(FailingFileSystem::Call::Open);
    (objectButton ? f.controls().command2 : f.controls().command1)->click();
    QCOMPARE(f.toolkit.beeps(), 1);
    // The point is still there, so the beep comes before any text is converted.
    QCOMPARE(box->text(), QStringLiteral("1.5"));
    QCOMPARE(files.calls(FailingFileSystem::Call::Open), opens);
    QVERIFY(readWholeFile(path) == builder.bytes());
    QVERIFY(f.toolkit.messages().empty());
  }

  void unconvertibleTextStopsTheSaveThereAndSaysWhere_data() {
    QTest::addColumn<bool>("object");
    QTest::addColumn<int>("badSlot");
    QTest::addColumn<QString>("badText");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("boxName");
    // Each point becomes a comma before the conversion is tried, so the text that fails is shown
    // as "2,5,0". The message counts from 1: slot 3 is "Val 4".
    QTest::newRow("part slot 3") << false << 3 << "2.5.0"
                                 << "2,5,0"
                                 << "«Val 4»";
    QTest::newRow("part slot 0") << false << 0 << ""
                                 << ""
                                 << "«Val 1»";
    QTest::newRow("object Y") << true << 1 << "abc"
                              << "abc"
                              << "«Y»";
    // A well-formed number that is too large for a 4-byte float, whose limit is about 3.4e38.
    // Three boxes share the name "Размер", so the message also says which one: slot 8 is the
    // second.
    QTest::newRow("second object size") << true << 8 << "1e99"
                                        << "1e99"
                                        << "«Размер» (2-е из 3)";
  }

  void unconvertibleTextStopsTheSaveThereAndSaysWhere() {
    QFETCH(bool, object);
    QFETCH(int, badSlot);
    QFETCH(QString, badText);
    QFETCH(QString, shown);
    QFETCH(QString, boxName);
    WindowFixture f;
    const CacheBuilder builder = twoParts();
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    f.window->selectPart(1);
    if (object) {
      f.window->selectObject(0);
    }
    // Copies the box pointers of either group into one type, so the steps below are the same for a
    // part and an object.
    const std::vector<QLineEdit*> boxes =
        object ? std::vector(f.controls().levo.begin(), f.controls().levo.end())
               : std::vector(f.controls().pravo.begin(), f.controls().pravo.end());
    // A good value ahead of the bad slot shows that earlier boxes are saved. When slot 0 is the
    // bad one, nothing comes before it.
    boxes[0]->setText(badSlot == 0 ? badText : QStringLiteral("8"));
    boxes[static_cast<std::size_t>(badSlot)]->setText(badText);
    // Slot 12 lies behind each bad slot in the table (0, 1, 3 and 8). Its 9.75 must not be
    // written, but its text does get the comma: texts are rewritten for the whole group, not just
    // up to the failure.
    boxes[12]->setText("9.75");
    if (object) {
      f.window->saveObject();
    } else {
      f.window->savePart();
    }

    QCOMPARE(boxes[static_cast<std::size_t>(badSlot)]->text(), shown);
    QCOMPARE(boxes[12]->text(), QStringLiteral("9,75"));
    const std::int32_t block =
        object ? builder.objectValueOffset(1, 0) : builder.partValueOffset(1);
    // With slot 0 bad the file stays as it was. Otherwise 8.0 in slot 0 is the only difference, as
    // the other boxes before the bad one still hold the values read from the file.
    const std::string expected =
        badSlot == 0 ? builder.bytes() : withFloat(builder.bytes(), block, 8.0f);
    QVERIFY(readWholeFile(path) == expected);
    QCOMPARE(f.toolkit.messages().size(), 1U);
    const QString text = f.toolkit.messages()[0].text;
    QVERIFY2(text.contains(boxName), qPrintable(text));
    // An empty text cannot be quoted in a useful way, so the message describes it in words; other
    // texts appear in quotation marks.
    QVERIFY2(text.contains(shown.isEmpty() ? QStringLiteral("пустое")
                                           : QStringLiteral("«%1»").arg(shown)),
             qPrintable(text));
    QVERIFY2(text.contains(badSlot == 0 ? QStringLiteral("Ничего не сохранено")
                                        : QStringLiteral("Поля до него сохранены")),
             qPrintable(text));
  }

  void fileFailureIsReportedWithTheFileName_data() {
    QTest::addColumn<bool>("removeFile");
    QTest::addColumn<QString>("reason");
    QTest::newRow("file gone") << true << QString::fromUtf8(std::strerror(ENOENT));
    QTest::newRow("third write fails") << false << QStringLiteral("сбой, вызванный тестом");
  }

  void fileFailureIsReportedWithTheFileName() {
    QFETCH(bool, removeFile);
    QFETCH(QString, reason);
    FailingFileSystem files;
    WindowFixture f(files);
    const CacheBuilder builder = twoParts();
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    f.window->selectPart(0);
    f.controls().pravo[0]->setText("3.5");
    f.controls().pravo[5]->setText("4.5");
    if (removeFile) {
      std::filesystem::remove(path);
    } else {
      // The index counts from zero and includes the writes made so far: with none yet, 2 names the
      // third write. The value in slot 0 is then already in the file, while the one in slot 5 is
      // never reached.
      files.failCall(FailingFileSystem::Call::Write,
                     files.calls(FailingFileSystem::Call::Write) + 2);
    }
    f.window->savePart();
    QCOMPARE(f.toolkit.messages().size(), 1U);
    const QString text = f.toolkit.messages()[0].text;
    QVERIFY2(text.startsWith(QStringLiteral("Не удалось сохранить изменения в файл.")),
             qPrintable(text));
    QVERIFY(text.contains(QString::fromStdString(path)));
    QVERIFY2(text.contains(reason), qPrintable(text));
    QVERIFY(text.contains(removeFile ? QStringLiteral("Ничего не сохранено")
                                     : QStringLiteral("записанные до ошибки")));
    // The boxes keep what the user typed, with commas, so a failed save loses no input.
    QCOMPARE(f.controls().pravo[0]->text(), QStringLiteral("3,5"));
    QCOMPARE(f.controls().pravo[5]->text(), QStringLiteral("4,5"));
    // The file has to be closed on the failure path too.
    QCOMPARE(files.openFiles(), 0);
    if (!removeFile) {
      QVERIFY(readWholeFile(path) == withFloat(builder.bytes(), builder.partValueOffset(0), 3.5f));
    }
  }

  // The system's words come in the user's language, as they do on the command line.
  void theSystemReasonIsInTheUsersLanguage() {
    const QByteArray before = qgetenv("LC_ALL");
    qputenv("LC_ALL", "ru_RU.UTF-8");
    // Only the message category is switched, so number formatting stays as it is. A null result
    // means the locale is not installed; the variable is put back before the skip leaves the
    // function.
    if (std::setlocale(LC_MESSAGES, "") == nullptr) {
      qputenv("LC_ALL", before);
      QSKIP("no Russian locale on this machine");
    }
    useSystemMessageLanguage();
    const QString russian = QString::fromUtf8(std::strerror(ENOENT));
    WindowFixture f;
    const std::string path = f.dir.write("cache.bin", twoParts().bytes());
    f.open(path);
    f.window->selectPart(0);
    std::filesystem::remove(path);
    f.window->savePart();
    // Restored before the checks, because a failing check returns at once and would leave the
    // Russian locale to later tests. If LC_ALL was unset it comes back empty, which setlocale
    // treats the same way.
    qputenv("LC_ALL", before);
    std::setlocale(LC_MESSAGES, "");
    QCOMPARE(f.toolkit.messages().size(), 1U);
    // Makes sure the system really has a Russian text. Without it, an untranslated message would
    // match itself in the next check.
    QVERIFY2(russian.contains(QStringLiteral("файл")), qPrintable(russian));
    QVERIFY2(f.toolkit.messages()[0].text.contains(russian),
             qPrintable(f.toolkit.messages()[0].text));
  }

  // A damaged name length puts the object's values 2 GB past the end of a small file: the save
  // refuses before it writes, so the file neither grows nor changes.
  void aSaveOfABlockPastTheEndWritesNothing() {
    CacheBuilder builder;
    builder.part({.name = "p", .objects = {{.name = "o", .nameLength = 2'000'000'000}}});
    WindowFixture f;
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    f.window->selectPart(0);
    f.window->selectObject(0);
    // Selecting the damaged object is no error for the user; the block past the end is reported
    // only on saving.
    QVERIFY(f.toolkit.messages().empty());
    f.window->saveObject();
    QCOMPARE(f.toolkit.messages().size(), 1U);
    const QString text = f.toolkit.messages()[0].text;
    // The offset is the claimed name length of 2,000,000,000 plus the 107 other bytes ahead of the
    // values. It still fits a signed 32-bit number, so it is the file's size that stops the save
    // and not an overflow.
    QVERIFY2(text.contains(QStringLiteral("запись лежит за концом файла (смещение 2000000107)")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Ничего не сохранено")), qPrintable(text));
    QVERIFY(readWholeFile(path) == builder.bytes());
  }
};

}  // namespace
}  // namespace zelmora

// Creates the application object that the windows need and runs the slots above.
QTEST_MAIN(zelmora::SavingTest)
#include "saving_test.moc"
