// Every platform call of each of the window's file events, the coordinate search with the
// selections of its match included, made to fail in turn: the window never crashes, closes every
// opening and tells the user of each failure with one message; a failed open keeps the cover.
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <functional>

#include "tests/support/cache_builder.h"
#include "tests/support/failing_file_system.h"
#include "tests/ui/window_fixture.h"

namespace zelmora {
namespace {

using test::FailingFileSystem;
using test::WindowFixture;
using Call = FailingFileSystem::Call;
using Step = std::function<void(EditorWindow&)>;

constexpr Call kCalls[] = {Call::Open, Call::Length, Call::Read, Call::Write, Call::Sync};

struct Event {
  const char* what;
  Step before;  // the steps that lead up to the event, on a disk that works
  Step event;
};

void openOnly(EditorWindow&) {}
// Types the position of object 2 of part 1, as the generated values give it, and clicks Find.
void searchObject(EditorWindow& window) {
  const FormControls& controls = window.controls();
  controls.kX->setText(QStringLiteral("1002"));
  controls.kY->setText(QStringLiteral("1002.0625"));
  controls.kZ->setText(QStringLiteral("1002.125"));
  controls.pog->setText(QStringLiteral("0"));
  controls.command6->click();
}
void selectPart(EditorWindow& window) {
  window.selectPart(1);
}
void selectPartAndObject(EditorWindow& window) {
  window.selectPart(1);
  window.selectObject(2);
}

class FailingDiskTest : public QObject {
  Q_OBJECT

 private slots:
  void everyFailedCallIsToldAndClosed_data();
  void everyFailedCallIsToldAndClosed();
};

void FailingDiskTest::everyFailedCallIsToldAndClosed_data() {
  QTest::addColumn<bool>("openFlow");
  QTest::addColumn<Step>("before");
  QTest::addColumn<Step>("event");
  QTest::addColumn<int>("selectedPart");
  QTest::addColumn<int>("selectedObject");
  QTest::newRow("open flow") << true << Step(openOnly) << Step(openOnly) << -1 << -1;
  QTest::newRow("part selection") << false << Step(openOnly) << Step(selectPart) << 1 << -1;
  QTest::newRow("object selection")
      << false << Step(selectPart) << Step([](EditorWindow& w) { w.selectObject(2); }) << 1 << 2;
  QTest::newRow("part save") << false << Step(selectPart)
                             << Step([](EditorWindow& w) { w.savePart(); }) << 1 << -1;
  QTest::newRow("object save") << false << Step(selectPartAndObject)
                               << Step([](EditorWindow& w) { w.saveObject(); }) << 1 << 2;
  QTest::newRow("coordinate search") << false << Step(openOnly) << Step(searchObject) << 1 << 2;
}

void FailingDiskTest::everyFailedCallIsToldAndClosed() {
  QFETCH(bool, openFlow);
  QFETCH(Step, before);
  QFETCH(Step, event);
  QFETCH(int, selectedPart);
  QFETCH(int, selectedObject);
  test::CacheBuilder builder;
  builder.parts(3, 4);

  int failures = 0;
  for (const Call call : kCalls) {
    for (int n = 0;; ++n) {
      QVERIFY(n < 1000);
      FailingFileSystem files;
      WindowFixture f(files);
      const std::string path = f.dir.write("cache.bin", builder.bytes());
      if (!openFlow) {
        f.open(path);
        before(*f.window);
        QVERIFY(f.toolkit.messages().empty());
      }
      const int target = files.calls(call) + n;
      files.failCall(call, target);
      openFlow ? f.open(path) : event(*f.window);
      QCOMPARE(files.openFiles(), 0);
      const bool fired = files.calls(call) > target;
      QCOMPARE(f.toolkit.messages().size(), std::size_t{fired ? 1u : 0u});
      if (openFlow) {
        QCOMPARE(f.window->isFileLoaded(), !fired);
      }
      if (!fired) {
        // The event went through: it selected what it should.
        QCOMPARE(f.window->selectedPart(), selectedPart);
        QCOMPARE(f.window->selectedObject(), selectedObject);
        break;
      }
      ++failures;
    }
  }
  qInfo("%d failed calls", failures);
  QVERIFY(failures >= 3);
}

}  // namespace
}  // namespace zelmora

QTEST_MAIN(zelmora::FailingDiskTest)
#include "failing_disk_test.moc"
