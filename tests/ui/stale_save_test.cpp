// A save into a file whose layout another program has changed since the open is refused with
// one message and writes nothing; values changed in place do not block it; a failed flush is a
// failed save.
#include <QLineEdit>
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
  const Change valuesInPlace = [](const CacheBuilder& b, std::string bytes) {
    bytes = put(bytes, b.partValueOffset(kPart) + 20, floatBytes(-3.0f));
    return put(bytes, b.objectValueOffset(kPart, kObject) + 4, floatBytes(77.0f));
  };
  QTest::newRow("part save, part size") << false << partSize << true;
  QTest::newRow("part save, part name") << false << partName << true;
  QTest::newRow("part save, values in place") << false << valuesInPlace << false;
  QTest::newRow("object save, its part's size") << true << partSize << true;
  QTest::newRow("object save, its name length") << true << objectNameLength << true;
  QTest::newRow("object save, values in place") << true << valuesInPlace << false;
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
    QCOMPARE(after.substr(static_cast<std::size_t>(slot0), 4), floatBytes(1.5f));
    // The other program's values are overwritten by the boxes, as any save does.
    QCOMPARE(after.size(), changed.size());
  }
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
