// A coordinate search pass is long work on a large or damaged file: while it runs the window
// shows a busy cursor and paints its bar, drops the clicks and keys made on it, and a close
// ends the pass and the window at once.
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <optional>
#include <vector>

#include "search/coordinate_search.h"
#include "tests/support/cache_builder.h"
#include "tests/ui/window_fixture.h"
#include "ui/search_controller.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::ObjectSpec;
using test::PartSpec;
using test::WindowFixture;

constexpr int kParts = 60;

// kParts parts of two objects each; only the object 1 of the part match names lies at the
// origin, every other object far from it.
CacheBuilder partsWithOneMatch(std::optional<int> match) {
  CacheBuilder builder;
  for (int k = 0; k < kParts; ++k) {
    PartSpec part{.name = "p" + std::to_string(k)};
    for (int j = 0; j < 2; ++j) {
      ObjectSpec object{.name = "o"};
      const bool atOrigin = match && k == *match && j == 1;
      object.values = {atOrigin ? 0.0f : 100.0f, 0, 0};
      part.objects.push_back(object);
    }
    builder.part(part);
  }
  return builder;
}

// Opens the file in a shown window and types a search for the origin.
void openShown(WindowFixture& f, const CacheBuilder& builder) {
  f.open(f.dir.write("cache.bin", builder.bytes()));
  f.window->show();
  QVERIFY(QTest::qWaitForWindowExposed(f.window.get()));
  for (QLineEdit* box : {f.controls().kX, f.controls().kY, f.controls().kZ, f.controls().pog}) {
    box->setText(QStringLiteral("0"));
  }
}

// Records the width of a widget at each of its paints.
class PaintLog : public QObject {
 public:
  explicit PaintLog(QWidget& widget) : m_widget(widget) { widget.installEventFilter(this); }
  std::vector<int> widths;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_widget && event->type() == QEvent::Paint) {
      widths.push_back(m_widget.width());
    }
    return false;
  }

 private:
  QWidget& m_widget;
};

// A click and a key as the platform delivers them: posted to the window, behind the running
// pass in the event queue.
void postClick(QWidget& window, QWidget& button) {
  const QPointF at = button.mapTo(&window, button.rect().center());
  const QPointF global = window.mapToGlobal(at);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QCoreApplication::postEvent(
        window.windowHandle(),
        new QMouseEvent(type, at, global, Qt::LeftButton,
                        type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                        Qt::NoModifier));
  }
}

void postKey(QWidget& window, Qt::Key key) {
  for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
    QCoreApplication::postEvent(window.windowHandle(), new QKeyEvent(type, key, Qt::NoModifier));
  }
}

class BusySearchTest : public QObject {
  Q_OBJECT

 private slots:
  void aPassShowsABusyCursorAndPaintsTheBarAsItGrows() {
    WindowFixture f;
    openShown(f, partsWithOneMatch(std::nullopt));
    QWidget* bar = f.controls().mpb;
    PaintLog paints(*bar);
    std::vector<int> setWidths;
    int busySteps = 0;
    f.toolkit.duringWork([&](int) {
      setWidths.push_back(bar->width());
      const QCursor* cursor = QGuiApplication::overrideCursor();
      busySteps += cursor != nullptr && cursor->shape() == Qt::WaitCursor ? 1 : 0;
    });
    QTest::mouseClick(f.controls().command6, Qt::LeftButton);

    QCOMPARE(f.toolkit.workSteps(), kParts + 1);
    QCOMPARE(busySteps, kParts + 1);
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    // Every width the bar took during the pass was painted before the next one was set; a bar
    // of no width has nothing to paint.
    std::vector<int> grown;
    for (int width : setWidths) {
      if (width > 0 && (grown.empty() || width != grown.back())) {
        grown.push_back(width);
      }
    }
    QVERIFY(grown.size() > 40);
    std::vector<int> painted;
    for (int width : paints.widths) {
      if (painted.empty() || width != painted.back()) {
        painted.push_back(width);
      }
    }
    QCOMPARE(painted, grown);
    QCOMPARE(f.window->searchController().searchCursor(), SearchCursor{});
  }

  // Without the drop each click would run a pass of its own, inside this one or after it.
  void clicksAndKeysDuringAPassAreDropped() {
    WindowFixture f;
    openShown(f, partsWithOneMatch(kParts - 1));
    QWidget& window = *f.window;
    f.toolkit.duringWork([&](int step) {
      if (step == 1) {
        postClick(window, *f.controls().command6);
        postClick(window, *f.controls().command6);
        f.controls().command6->setFocus();
        postKey(window, Qt::Key_Space);
        postKey(window, Qt::Key_Return);
      }
    });
    QTest::mouseClick(f.controls().command6, Qt::LeftButton);
    QCoreApplication::processEvents();

    QCOMPARE(f.toolkit.workSteps(), kParts);
    QCOMPARE(f.window->selectedPart(), kParts - 1);
    QCOMPARE(f.window->selectedObject(), 1);
    QCOMPARE(f.window->searchController().searchCursor().partIndex, kParts - 1);
    QCOMPARE(f.window->searchController().searchCursor().objectIndex, 2);
  }

  void aCloseDuringAPassEndsItAndClosesTheWindow() {
    constexpr int kClosingStep = 3;
    WindowFixture f;
    openShown(f, partsWithOneMatch(kParts - 1));
    f.toolkit.duringWork([&](int step) {
      if (step == kClosingStep) {
        QCoreApplication::postEvent(f.window->windowHandle(), new QCloseEvent);
      }
    });
    QTest::mouseClick(f.controls().command6, Qt::LeftButton);

    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.toolkit.workSteps(), kClosingStep);
    QCOMPARE(f.window->selectedPart(), -1);
    QCOMPARE(f.window->searchController().searchCursor(),
             (SearchCursor{.partIndex = kClosingStep - 1}));
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(f.toolkit.messages().empty());
  }

  void aCloseWithoutAPassClosesAtOnce() {
    WindowFixture f;
    openShown(f, partsWithOneMatch(std::nullopt));
    QVERIFY(f.window->close());
    QVERIFY(!f.window->isVisible());
    QCOMPARE(f.toolkit.workSteps(), 0);
  }
};

}  // namespace
}  // namespace zelmora

QTEST_MAIN(zelmora::BusySearchTest)
#include "busy_search_test.moc"
