// A save into a file whose layout another program has changed since the open, or whose saved
// values it has changed since they were shown, is refused with one message and writes nothing;
// a selection made again shows the new values and saves; a failed flush is a failed save.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "tests/support/cache_builder.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"
#include "tests/ui/scripted_toolkit.h"
#include "ui/editor_window.h"
#include "ui/messages.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::floatBytes;
using test::int32Bytes;
using test::readWholeFile;
using test::ScriptedToolkit;
using test::TempDir;

constexpr int kPart = 1;
constexpr int kObject = 1;

CacheBuilder builtFile() {
  CacheBuilder builder;
  builder.parts(3, 2);
  return builder;
}

std::string put(std::string bytes, std::int32_t offset, const std::string& with) {
  bytes.replace(static_cast<std::size_t>(offset), with.size(), with);
  return bytes;
}

using Change = std::function<std::string(const CacheBuilder&, std::string)>;

struct Session {
  explicit Session(FileSystem& fileSystem = FileSystem::system()) : window(toolkit, fileSystem) {}

  // Opens the built file and selects part kPart and its object kObject.
  std::string openAndSelect(const CacheBuilder& builder) {
    const std::string path = dir.write("cache.bin", builder.bytes());
    toolkit.answerNextDialog(QString::fromStdString(path));
    window.openFlow();
    window.selectPart(kPart);
    window.selectObject(kObject);
    return path;
  }

  TempDir dir;
  ScriptedToolkit toolkit;
  EditorWindow window;
};

class StaleSaveTest : public QObject {
  Q_OBJECT

 private slots:
  void aChangedRecordRefusesTheSave_data();
  void aChangedRecordRefusesTheSave();
  void aRefusedSaveGoesThroughAfterSelectingAgain();
  void aSaveIsCheckedAgainstWhatTheSaveBeforeWrote();
  void aFailedFlushIsAFailedSave();
};

void StaleSaveTest::aChangedRecordRefusesTheSave_data() {
  QTest::addColumn<bool>("objectSave");
  QTest::addColumn<Change>("change");
  QTest::addColumn<bool>("refused");

  const Change partSize = [](const CacheBuilder& b, std::string bytes) {
    return put(bytes, b.partOffset(kPart), int32Bytes(b.partRecordSize(kPart) + 8));
  };
  const Change partName = [](const CacheBuilder& b, std::string bytes) {
    return put(bytes, b.partOffset(kPart) + 8, "P");
  };
  const Change objectNameLength = [](const CacheBuilder& b, std::string bytes) {
    return put(bytes, b.objectOffset(kPart, kObject) + 4, int32Bytes(2));
  };
  const Change partValue = [](const CacheBuilder& b, std::string bytes) {
    return put(bytes, b.partValueOffset(kPart) + 20, floatBytes(-3.0f));
  };
  const Change objectValue = [](const CacheBuilder& b, std::string bytes) {
    return put(bytes, b.objectValueOffset(kPart, kObject) + 8, floatBytes(5000.0f));
  };
  // The very value the user types into the box: the box is checked against what it showed.
  const Change typedValue = [](const CacheBuilder& b, std::string bytes) {
    return put(bytes, b.objectValueOffset(kPart, kObject), floatBytes(1.5f));
  };
  const Change separator = [](const CacheBuilder& b, std::string bytes) {
    return put(bytes, b.objectValueOffset(kPart, kObject) + 40, floatBytes(8.0f));
  };
  QTest::newRow("part save, part size") << false << partSize << true;
  QTest::newRow("part save, part name") << false << partName << true;
  QTest::newRow("part save, one of its values") << false << partValue << true;
  QTest::newRow("part save, a value of its object") << false << objectValue << false;
  QTest::newRow("object save, its part's size") << true << partSize << true;
  QTest::newRow("object save, its name length") << true << objectNameLength << true;
  QTest::newRow("object save, one of its values") << true << objectValue << true;
  QTest::newRow("object save, the value typed") << true << typedValue << true;
  QTest::newRow("object save, a value of its part") << true << partValue << false;
  QTest::newRow("object save, the separator it never writes") << true << separator << false;
}

void StaleSaveTest::aChangedRecordRefusesTheSave() {
  QFETCH(bool, objectSave);
  QFETCH(Change, change);
  QFETCH(bool, refused);
  const CacheBuilder builder = builtFile();
  Session session;
  const std::string path = session.openAndSelect(builder);
  QCOMPARE(session.window.selectedObject(), kObject);

  const std::string changed = change(builder, builder.bytes());
  session.dir.write("cache.bin", changed);
  const FormControls& controls = session.window.controls();
  (objectSave ? controls.levo[0] : controls.pravo[0])->setText(QStringLiteral("1.5"));
  objectSave ? session.window.saveObject() : session.window.savePart();

  const std::int32_t slot0 =
      objectSave ? builder.objectValueOffset(kPart, kObject) : builder.partValueOffset(kPart);
  const std::string after = readWholeFile(path);
  if (refused) {
    QCOMPARE(session.toolkit.messages().size(), std::size_t{1});
    QCOMPARE(session.toolkit.messages()[0].text, QString::fromUtf8(RecordChanged().what()));
    QCOMPARE(after, changed);
  } else {
    QVERIFY(session.toolkit.messages().empty());
    // The other program's change outside the saved slots stays.
    QCOMPARE(after, put(changed, slot0, floatBytes(1.5f)));
  }
}

// Another program sets Z while the user edits X: the save is refused, and once the object is
// selected again its boxes show the new Z, and the save keeps it.
void StaleSaveTest::aRefusedSaveGoesThroughAfterSelectingAgain() {
  const CacheBuilder builder = builtFile();
  Session session;
  const std::string path = session.openAndSelect(builder);
  const std::int32_t block = builder.objectValueOffset(kPart, kObject);
  const std::string changed = put(builder.bytes(), block + 8, floatBytes(5000.0f));
  session.dir.write("cache.bin", changed);
  const FormControls& controls = session.window.controls();
  controls.levo[0]->setText(QStringLiteral("-7.5"));
  controls.command2->click();
  QCOMPARE(session.toolkit.messages().size(), std::size_t{1});
  QCOMPARE(session.toolkit.messages()[0].text, QString::fromUtf8(RecordChanged().what()));
  QCOMPARE(readWholeFile(path), changed);

  session.window.selectObject(kObject);
  QCOMPARE(controls.levo[2]->text(), QStringLiteral("5000"));
  controls.levo[0]->setText(QStringLiteral("-7.5"));
  controls.command2->click();
  QCOMPARE(session.toolkit.messages().size(), std::size_t{1});
  QCOMPARE(readWholeFile(path), put(changed, block, floatBytes(-7.5f)));
}

// Saving twice in a row, or again after a text stopped a save half-way, is no change by another
// program: each save is checked against what the boxes showed and the save before wrote.
void StaleSaveTest::aSaveIsCheckedAgainstWhatTheSaveBeforeWrote() {
  const CacheBuilder builder = builtFile();
  Session session;
  const std::string path = session.openAndSelect(builder);
  const FormControls& controls = session.window.controls();
  const std::int32_t block = builder.partValueOffset(kPart);
  controls.pravo[0]->setText(QStringLiteral("2.5"));
  controls.pravo[1]->setText(QStringLiteral("9"));
  controls.pravo[2]->setText(QStringLiteral("no number"));
  controls.command1->click();
  QCOMPARE(session.toolkit.messages().size(), std::size_t{1});
  QVERIFY(session.toolkit.messages()[0].text != QString::fromUtf8(RecordChanged().what()));
  std::string expected =
      put(put(builder.bytes(), block, floatBytes(2.5f)), block + 4, floatBytes(9.0f));
  QCOMPARE(readWholeFile(path), expected);

  controls.pravo[2]->setText(QStringLiteral("-1"));
  controls.command1->click();
  controls.pravo[1]->setText(QStringLiteral("10"));
  controls.command1->click();
  QCOMPARE(session.toolkit.messages().size(), std::size_t{1});
  expected = put(put(expected, block + 8, floatBytes(-1.0f)), block + 4, floatBytes(10.0f));
  QCOMPARE(readWholeFile(path), expected);

  // The object's boxes were filled before those saves of the part, which left its block alone.
  controls.levo[13]->setText(QStringLiteral("4"));
  controls.command2->click();
  QCOMPARE(session.toolkit.messages().size(), std::size_t{1});
  QCOMPARE(readWholeFile(path),
           put(expected, builder.objectValueOffset(kPart, kObject) + 52, floatBytes(4.0f)));
}

void StaleSaveTest::aFailedFlushIsAFailedSave() {
  test::FailingFileSystem fileSystem;
  fileSystem.failCall(test::FailingFileSystem::Call::Sync, 0);
  Session session(fileSystem);
  session.openAndSelect(builtFile());
  session.window.savePart();
  QCOMPARE(session.toolkit.messages().size(), std::size_t{1});
  QVERIFY(session.toolkit.messages()[0].text.startsWith(
      QStringLiteral("Не удалось сохранить изменения в файл.")));
  QCOMPARE(fileSystem.openFiles(), 0);
}

}  // namespace
}  // namespace zelmora

QTEST_MAIN(zelmora::StaleSaveTest)
#include "stale_save_test.moc"
