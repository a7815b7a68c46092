// Every control of the window where the layout tables put it, with its texts and looks.
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <cmath>

#include "tests/ui/scripted_toolkit.h"
#include "ui/editor_window.h"

namespace zelmora {
namespace {

// Lists the expected place, parent and text of each control in twips, converts them to pixels and
// compares them with the real window, which is searched by object name. Each control is a data row
// whose tag is also its object name, so a failure names the control at fault. The other tests
// check what the table leaves out: the hidden row, window flags, menus, fonts, alignment and
// length limits. A new window is built around every row and is never shown, so the checks rest on
// state that exists before showing.
struct Placed {
  QString name;
  QString container;  // objectName of the parent widget
  int left, top, width, height;
  QString text;  // caption, title or initial text
};

// Twips to pixels at 15 twips a pixel, to the nearest pixel.
int px(int twips) {
  // Dividing by 15.0 keeps the fraction for lround: a height of 280 twips is 18.67 and becomes 19
  // pixels, where integer division would give 18. Negative values work too: -120 becomes -8.
  return static_cast<int>(std::lround(twips / 15.0));
}

// Builds the object name of one control in an indexed group: "valu2" and 10 give "valu2_10".
QString member(const char* group, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(group)).arg(index);
}

std::vector<Placed> expectedControls() {
  // Positions are relative to the container named in the row, not to the window, because
  // QWidget::geometry is relative to the parent.
  std::vector<Placed> rows = {
      {"ZASLONKA", "client", 0, -120, 11055, 7935, ""},
      {"Frame2", "client", 0, 120, 5535, 7695, ""},
      {"Frame3", "client", 5640, 120, 5415, 7695, "Вложенные объекты"},
      {"List1", "Frame2", 120, 360, 2535, 6300, ""},
      {"find1", "Frame2", 120, 6800, 1695, 285, ""},
      {"Command4", "Frame2", 1920, 6800, 735, 280, "Найти"},
      {"Command1", "Frame2", 120, 7200, 5295, 375, "Сохранить изменения"},
      {"List2", "Frame3", 120, 360, 2415, 6300, ""},
      {"Frame4", "Frame3", 2640, 5040, 2655, 2055, "Поиск"},
      {"find2", "Frame3", 120, 6760, 1575, 285, ""},
      {"Command5", "Frame3", 1800, 6760, 735, 280, "Найти"},
      {"Command2", "Frame3", 120, 7200, 5175, 375, "Сохранить изменения"},
      {"Label3_0", "Frame4", 240, 240, 255, 255, "X"},
      {"Label3_1", "Frame4", 1080, 240, 255, 255, "Y"},
      {"Label3_2", "Frame4", 1920, 240, 255, 255, "Z"},
      {"kX", "Frame4", 120, 480, 735, 285, "0"},
      {"kY", "Frame4", 960, 480, 735, 285, "0"},
      {"kZ", "Frame4", 1800, 480, 735, 285, "0"},
      {"Label4", "Frame4", 600, 900, 1095, 255, "Погрешность"},
      {"pog", "Frame4", 1800, 820, 735, 285, "0"},
      {"Command6", "Frame4", 120, 1200, 2415, 495, "Найти"},
      {"Shape1", "Frame4", 120, 1800, 2415, 120, ""},
      {"mpb", "Frame4", 120, 1800, 0, 120, ""},
  };
  // The rows are 360 twips apart, which is 24 pixels: index 18 lies at 360 + 6480 = 6840 twips, or
  // 456 pixels. Names count from 0 and captions from 1, so valu_0 reads "Val 1".
  for (int i = 0; i < 19; ++i) {
    rows.push_back({member("valu", i), "Frame2", 2760, 360 + 360 * i, 735, 255,
                    QStringLiteral("Val %1").arg(i + 1)});
    rows.push_back({member("PRAVO", i), "Frame2", 3600, 360 + 360 * i, 1695, 285, ""});
  }
  // The captions and tops are parallel arrays and must keep the same length and order. The null
  // caption marks index 10, whose top of 0 is never used; index 11 follows index 9 on screen at
  // the usual step, 3600 to 3960.
  const char* const captions[] = {"X",      "Y",       "Z",       "rot[0]", "rot[1]",
                                  "rot[2]", "rot[3]",  "Размер",  "Размер", "Размер",
                                  nullptr,  "Размер2", "Размер2", "Размер2"};
  const int tops[] = {360,  720,  1080, 1440, 1800, 2160, 2520,
                      2880, 3240, 3600, 0,    3960, 4320, 4680};
  for (int i = 0; i < 14; ++i) {
    if (captions[i] == nullptr) {
      continue;
    }
    rows.push_back(
        {member("valu2", i), "Frame3", 2640, tops[i], 855, 255, QString::fromUtf8(captions[i])});
    rows.push_back({member("LEVO", i), "Frame3", 3600, tops[i], 1695, 285, ""});
  }
  return rows;
}

// Reads the text through whichever accessor the widget's class has. Other classes, such as the
// lists, give an empty string, which is what their rows in the table hold.
QString shownText(const QWidget& widget) {
  if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
    return label->text();
  }
  if (const auto* box = qobject_cast<const QLineEdit*>(&widget)) {
    return box->text();
  }
  if (const auto* button = qobject_cast<const QPushButton*>(&widget)) {
    return button->text();
  }
  if (const auto* frame = qobject_cast<const QGroupBox*>(&widget)) {
    return frame->title();
  }
  return {};
}

class FormLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void controlSitsWhereTheTableSays_data() {
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<QString>("text");
    for (const Placed& row : expectedControls()) {
      // The name becomes the tag that the test looks the widget up by, so it has to be the exact
      // object name and unique in the table.
      QTest::newRow(qPrintable(row.name))
          << row.container << QRect(px(row.left), px(row.top), px(row.width), px(row.height))
          << row.text;
    }
  }

  void controlSitsWhereTheTableSays() {
    QFETCH(QString, container);
    QFETCH(QRect, geometry);
    QFETCH(QString, text);
    const auto* widget = m_window->findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(widget != nullptr);
    // findChild searches all levels below the window, so finding the widget does not prove that it
    // has the right parent.
    QCOMPARE(widget->parentWidget()->objectName(), container);
    QCOMPARE(widget->geometry(), geometry);
    QCOMPARE(shownText(*widget), text);
    // isVisible would be false for every control of a window that is not shown; isHidden tells
    // whether the control itself was hidden.
    QVERIFY(!widget->isHidden());
  }

  void separatorRowExistsButIsHidden() {
    for (const char* group : {"valu2", "LEVO"}) {
      // Index 10 is the one the expected table skips. Both its controls must still exist, so that
      // the indexes after it keep their meaning.
      const auto* widget = m_window->findChild<QWidget*>(member(group, 10));
      QVERIFY(widget != nullptr);
      QVERIFY(widget->isHidden());
    }
    QCOMPARE(m_window->findChild<QLabel*>(member("valu2", 10))->text(), QString());
  }

  void windowIsFixedWithItsCaptionAndMenus() {
    QCOMPARE(m_window->windowTitle(), QStringLiteral("Zelmora 1.1"));
    QCOMPARE(m_window->centralWidget()->size(), QSize(736, 528));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    QVERIFY(!m_window->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(m_window->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    // actualSize never exceeds the size asked for and is smaller when the icon has no pixmap that
    // large, so equality proves a pixmap of at least 32 by 32.
    QCOMPARE(m_window->windowIcon().actualSize(QSize(32, 32)), QSize(32, 32));

    const QList<QAction*> bar = m_window->menuBar()->actions();
    QCOMPARE(bar.size(), 2);
    // The captions as shown; the marker of each underlined letter is left out.
    QCOMPARE(bar[0]->text().remove(QLatin1Char('&')), QStringLiteral("Открыть"));
    QCOMPARE(bar[0]->menu()->objectName(), QStringLiteral("opp"));
    const QList<QAction*> opp = bar[0]->menu()->actions();
    QCOMPARE(opp.size(), 1);
    QCOMPARE(opp[0]->objectName(), QStringLiteral("opf"));
    QCOMPARE(opp[0]->text().remove(QLatin1Char('&')), QStringLiteral("cache.bin"));
    QCOMPARE(bar[1]->objectName(), QStringLiteral("pro"));
    QCOMPARE(bar[1]->text().remove(QLatin1Char('&')), QStringLiteral("О программе"));
    // The second entry is a plain action without a menu, so choosing it acts at once.
    QVERIFY(bar[1]->menu() == nullptr);
  }

  void boldWhereTheFontTableSays_data() {
    QTest::addColumn<bool>("bold");
    QTest::addColumn<double>("points");
    for (const char* name :
         {"Frame2", "Frame3", "List1", "List2", "Command1", "Command2", "Command4", "Command5"}) {
      QTest::newRow(name) << true << 8.25;
    }
    QTest::newRow("Command6") << true << 9.75;
    // Frame4 lies inside the bold Frame3, and Qt passes a parent's font on to its children, so
    // these rows also prove that the inherited bold is switched off.
    for (const char* name : {"Frame4", "find1", "kX", "pog", "Label4", "valu_0", "PRAVO_18",
                             "valu2_0", "LEVO_13", "Label3_1"}) {
      QTest::newRow(name) << false << 8.25;
    }
  }

  void boldWhereTheFontTableSays() {
    QFETCH(bool, bold);
    QFETCH(double, points);
    const auto* widget = m_window->findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    QVERIFY(widget != nullptr);
    QCOMPARE(widget->font().bold(), bold);
    QCOMPARE(widget->font().pointSizeF(), points);
  }

  void textsAlignedAsTheTablesSay_data() {
    QTest::addColumn<bool>("centred");
    for (const char* name :
         {"PRAVO_0", "LEVO_5", "kX", "kY", "kZ", "pog", "valu_3", "valu2_7", "Label3_0"}) {
      QTest::newRow(name) << true;
    }
    for (const char* name : {"find1", "find2", "Label4"}) {
      QTest::newRow(name) << false;
    }
  }

  void textsAlignedAsTheTablesSay() {
    QFETCH(bool, centred);
    const auto* widget = m_window->findChild<QWidget*>(QString::fromUtf8(QTest::currentDataTag()));
    Qt::Alignment alignment;
    if (const auto* box = qobject_cast<const QLineEdit*>(widget)) {
      alignment = box->alignment();
    } else {
      // A name that is not a line edit is read as a label, so a row added to the table has to name
      // one of the two.
      alignment = qobject_cast<const QLabel*>(widget)->alignment();
    }
    // Just the horizontal flag is tested; Qt::AlignCenter contains it, so vertical centring makes
    // no difference.
    QCOMPARE(alignment.testFlag(Qt::AlignHCenter), centred);
  }

  void onlyPogLimitsItsLength() {
    for (QLineEdit* box : m_window->findChildren<QLineEdit*>()) {
      // 32767 is the default limit of QLineEdit, so the other boxes must be left as Qt makes them.
      QCOMPARE(box->maxLength(), box->objectName() == "pog" ? 2 : 32767);
    }
  }

  // Qt Test runs init and cleanup around each data row as well as each plain test, so no row sees
  // a window changed by another.
  void init() { m_window = std::make_unique<EditorWindow>(m_toolkit); }
  void cleanup() { m_window.reset(); }

 private:
  // Declared before the window that is constructed with it, so it is destroyed after the window.
  test::ScriptedToolkit m_toolkit;
  std::unique_ptr<EditorWindow> m_window;
};

}  // namespace
}  // namespace zelmora

QTEST_MAIN(zelmora::FormLayoutTest)
#include "form_layout_test.moc"
