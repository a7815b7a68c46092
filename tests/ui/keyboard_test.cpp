// The window by keyboard: F10, Alt and Alt with a letter reach the menus, Enter presses the
// focused button, and the focus goes where the next keys are wanted after a failed save and
// after an open.
#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <functional>

#include "tests/support/cache_builder.h"
#include "tests/ui/window_fixture.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::WindowFixture;

// Sends key events to an active window and checks the outcome through the recorded dialogs and
// messages, the click counts, the selection and the focused widget. Each test builds its own
// fixture and calls showActive before sending keys, since focus and menu keys work only in the
// active window. Every key goes to the widget that would hold the keyboard at that moment: the
// window, the focused widget or the open popup.
void showActive(WindowFixture& f) {
  f.window->show();
  QApplication::setActiveWindow(f.window.get());
  QVERIFY(QTest::qWaitForWindowActive(f.window.get()));
}

// Alt with a letter beyond Latin-1, whose key is its capital letter's code point.
void altLetter(QWidget& widget, char16_t capital) {
  // The text is the small letter because Shift is not held: a capital П gives the key 0x041F with
  // the text "п".
  QTest::sendKeyEvent(QTest::Click, &widget, static_cast<Qt::Key>(capital),
                      QString(QChar(capital)).toLower(), Qt::AltModifier);
}

using Keys = std::function<void(QWidget&)>;

class KeyboardTest : public QObject {
  Q_OBJECT

 private slots:
  void menusAreReachedByKeys_data() {
    QTest::addColumn<Keys>("keys");
    QTest::addColumn<bool>("dialogAsked");
    QTest::addColumn<bool>("aboutShown");
    QTest::newRow("F10, Enter") << Keys([](QWidget& w) {
      QTest::keyClick(&w, Qt::Key_F10);
      // An open menu is a popup widget of its own, so the next key goes to it and not to the
      // window.
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    }) << true << false;
    QTest::newRow("Alt+О, Enter") << Keys([](QWidget& w) {
      altLetter(w, u'О');
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    }) << true << false;
    QTest::newRow("Alt+О, c") << Keys([](QWidget& w) {
      altLetter(w, u'О');
      // Inside an open menu the underlined letter works without Alt; c belongs to "&cache.bin".
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_C);
    }) << true << false;
    QTest::newRow("Alt+П") << Keys([](QWidget& w) { altLetter(w, u'П'); }) << false << true;
    QTest::newRow("Alt, Down, Enter") << Keys([](QWidget& w) {
      QTest::keyClick(&w, Qt::Key_Alt);
      // Alt alone opens no popup but moves the focus to the menu bar, so the next key goes to the
      // focused widget. Down then opens the menu, and Enter goes to the popup.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
      QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Return);
    }) << true << false;
    QTest::newRow("Alt, Right, Enter") << Keys([](QWidget& w) {
      QTest::keyClick(&w, Qt::Key_Alt);
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
      // Right moves to the second entry, which has no menu, so no popup opens and Enter goes to
      // the menu bar again.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }) << false << true;
  }

  // Before a file is open the menus are all there is to reach.
  void menusAreReachedByKeys() {
    QFETCH(Keys, keys);
    QFETCH(bool, dialogAsked);
    QFETCH(bool, aboutShown);
    WindowFixture f;
    showActive(f);
    keys(*f.window);
    // Both counts are exact, so a key that triggers the wrong entry, or the right one twice, fails
    // the row.
    QCOMPARE(f.toolkit.dialogs().size(), std::size_t{dialogAsked ? 1U : 0U});
    QCOMPARE(f.toolkit.messages().size(), std::size_t{aboutShown ? 1U : 0U});
    if (aboutShown) {
      QCOMPARE(f.toolkit.messages()[0].title, QStringLiteral("О программе"));
    }
    // A menu left open would hold on to the keyboard, so the choice has to close it too.
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
  }

  void menuCaptionsUnderlineTheirLetters() {
    WindowFixture f;
    const QList<QAction*> bar = f.window->menuBar()->actions();
    // The letter after the ampersand is the one Alt reaches. These letters have to agree with the
    // keys sent in menusAreReachedByKeys.
    QCOMPARE(bar[0]->text(), QStringLiteral("&Открыть"));
    QCOMPARE(bar[0]->menu()->actions()[0]->text(), QStringLiteral("&cache.bin"));
    QCOMPARE(bar[1]->text(), QStringLiteral("О &программе"));
  }

  void enterPressesTheFocusedButton_data() {
    QTest::addColumn<QString>("button");
    for (const char* name : {"Command1", "Command2", "Command4", "Command5", "Command6"}) {
      QTest::newRow(name) << QString::fromLatin1(name);
    }
  }

  void enterPressesTheFocusedButton() {
    QFETCH(QString, button);
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(2, 2);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    showActive(f);
    auto* pushButton = f.window->findChild<QPushButton*>(button);
    QVERIFY(pushButton != nullptr);
    QSignalSpy clicks(pushButton, &QPushButton::clicked);
    pushButton->setFocus(Qt::TabFocusReason);
    QVERIFY(pushButton->hasFocus());
    QTest::keyClick(pushButton, Qt::Key_Return);
    // The Enter of the keypad has a key code of its own, apart from Return, so it is tested
    // separately.
    QTest::keyClick(pushButton, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(pushButton, Qt::Key_Space);
    // One click for each of the three keys; a key that is ignored or counted twice changes the
    // sum.
    QCOMPARE(clicks.count(), 3);
  }

  void aFailedTextGetsTheFocus() {
    WindowFixture f;
    CacheBuilder builder;
    builder.parts(2, 2);
    f.open(f.dir.write("cache.bin", builder.bytes()));
    showActive(f);
    f.window->selectPart(1);
    // The text is no number, so saving the part fails at this box. The focus starts on the button,
    // so finding it on the box proves that the failed save moved it.
    f.controls().pravo[6]->setText(QStringLiteral("seven"));
    f.controls().command1->setFocus(Qt::TabFocusReason);
    QTest::keyClick(f.controls().command1, Qt::Key_Return);
    QCOMPARE(f.toolkit.messages().size(), 1U);
    QCOMPARE(QApplication::focusWidget(), f.controls().pravo[6]);
  }

  // The lists were scrolled down in the file before; the new one is seen from its top.
  void anOpenShowsTheListsFromTheTopAndFocusesTheParts() {
    WindowFixture f;
    CacheBuilder builder;
    // Parts 0 to 199 are empty and part 200 has 300 objects, so selecting part 200 and object 299
    // takes each list to its last row.
    builder.parts(200, 0).parts(1, 300);
    const std::string path = f.dir.write("cache.bin", builder.bytes());
    f.open(path);
    showActive(f);
    f.window->selectPart(200);
    f.window->selectObject(299);
    // The focus is moved off the lists, so that finding it on list1 later can only come from the
    // open.
    f.controls().find1->setFocus();
    // Without a real scroll here, the zeros expected after the second open would prove nothing.
    QVERIFY(f.controls().list1->verticalScrollBar()->value() > 0);
    QVERIFY(f.controls().list2->verticalScrollBar()->value() > 0);

    f.open(path);
    QCOMPARE(f.controls().list1->verticalScrollBar()->value(), 0);
    QCOMPARE(f.controls().list2->verticalScrollBar()->value(), 0);
    QCOMPARE(QApplication::focusWidget(), f.controls().list1);
    QCOMPARE(f.window->selectedPart(), -1);
    // Nothing is selected after the open, so the first Down lands on row 0 rather than stepping
    // past it.
    QTest::keyClick(f.controls().list1, Qt::Key_Down);
    QCOMPARE(f.window->selectedPart(), 0);
  }
};

}  // namespace
}  // namespace zelmora

QTEST_MAIN(zelmora::KeyboardTest)
#include "keyboard_test.moc"
