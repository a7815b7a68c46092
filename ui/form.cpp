/*
 * Turns the rows of formLayout() into Qt widgets on the client area and returns pointers to them.
 * buildForm walks the table once: createControl makes the widget inside its container, then the
 * widget is named, placed and styled. Afterwards it finds the widgets again by object name to fill
 * FormControls, and adds the menus last. The names from controlName tie the table to the struct,
 * so a row renamed in the table must be renamed in buildForm too. The Qt parents own the widgets;
 * the struct merely points at them.
 */
#include "ui/form.h"

#include <QApplication>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QShortcut>
#include <cmath>
#include <cstddef>

#include "ui/form_layout.h"
#include "ui/list_box.h"

namespace zelmora {

namespace {

QFont formFont(Face face) {
  QFont font;
  // The first family is the one the layout was made with; the second replaces it where it
  // has been retired, and the style hint picks the system's sans-serif elsewhere.
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif")});
  font.setStyleHint(QFont::SansSerif);
  // At 96 dots per inch 8.25 points are 11 pixels (8.25 * 96 / 72) and 9.75 points are 13.
  font.setPointSizeF(face == Face::BoldLarge ? 9.75 : 8.25);
  font.setWeight(face == Face::Window ? QFont::Normal : QFont::Bold);
  // The common sans-serifs run wider than the layout's font, and the labels were sized to
  // their texts; narrowed a little, "Погрешность" still fits its label.
  if (!font.families().contains(QFontInfo(font).family())) {
    // QFontInfo reports the family the system really matched, so this runs when the font in use is
    // neither of the two requested.
    font.setStretch(QFont::SemiCondensed);
  }
  return font;
}

QColor inkColour(Ink ink) {
  switch (ink) {
    case Ink::Navy:
      return {0, 0, 128};
    case Ink::DarkRed:
      return {128, 0, 0};
    case Ink::Purple:
      return {128, 0, 128};
    case Ink::DarkGrey:
      return {64, 64, 64};
    case Ink::Grey:
      return {192, 192, 192};
    case Ink::Red:
      return {192, 0, 0};
    case Ink::Default:
      break;
  }
  // Default ends here as an invalid colour; controlPalette returns before asking for it.
  return {};
}

// Styles paint the text of entry fields, buttons and labels with different palette roles, so an
// ink set on the wrong role would not show.
QPalette::ColorRole foregroundRole(ControlKind kind) {
  switch (kind) {
    case ControlKind::List:
    case ControlKind::TextBox:
      return QPalette::Text;
    case ControlKind::Button:
      return QPalette::ButtonText;
    default:
      return QPalette::WindowText;
  }
}

// Every control states all its text colours, so a frame's dark red caption stays the frame's.
QPalette controlPalette(const ControlSpec& described, const QWidget& widget) {
  // This is the application's palette for the widget's class, not the one the widget inherits from
  // its parent.
  QPalette palette = QApplication::palette(&widget);
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      // Setting a colour to its own value still marks the role as set on this palette, and Qt lets
      // a parent's palette fill in just the roles that are not marked.
      palette.setColor(group, role, palette.color(group, role));
    }
  }
  if (described.ink == Ink::Default) {
    return palette;
  }
  QColor colour = inkColour(described.ink);
  if (described.kind == ControlKind::Rectangle) {
    // A rectangle has no text; its ink becomes the background, which createControl has the frame
    // fill.
    palette.setColor(QPalette::Window, colour);
    return palette;
  }
  // Disabled is left out, so a disabled control keeps the toolkit's greyed text whatever its ink.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    palette.setColor(group, foregroundRole(described.kind), colour);
  }
  return palette;
}

Qt::Alignment alignment(Align align) {
  return (align == Align::Centre ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter;
}

// Creates the bare widget for one row, owned by parent; buildForm adds name, geometry, font and
// palette. A new ControlKind needs a case here, because buildForm uses the result without testing
// for null.
QWidget* createControl(const ControlSpec& described, QWidget* parent) {
  const QString text = QString::fromStdString(described.text);
  switch (described.kind) {
    case ControlKind::Panel:
    case ControlKind::Rectangle: {
      auto* frame = new QFrame(parent);
      frame->setFrameShape(QFrame::NoFrame);
      // A child widget does not fill its background by default; without this the cover would let
      // the controls below show through and the rectangles would have no colour.
      frame->setAutoFillBackground(true);
      return frame;
    }
    case ControlKind::Frame:
      return new QGroupBox(text, parent);
    case ControlKind::List:
      return new ListBox(parent);
    case ControlKind::Label: {
      auto* label = new QLabel(text, parent);
      // Otherwise QLabel guesses the format and would render text that looks like markup.
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(alignment(described.align));
      return label;
    }
    case ControlKind::TextBox: {
      auto* box = new QLineEdit(text, parent);
      box->setAlignment(alignment(described.align));
      // The table uses 0 for no limit, but setMaxLength(0) would let nothing be typed.
      if (described.maxLength > 0) {
        box->setMaxLength(described.maxLength);
      }
      return box;
    }
    case ControlKind::Button: {
      auto* button = new QPushButton(text, parent);
      // Enter presses the focused button, as Space does; outside a dialog Qt needs this for it.
      button->setAutoDefault(true);
      return button;
    }
  }
  return nullptr;
}

// Finds a widget by its table name, and by its index for a group member. findChild searches the
// whole tree below client, so controls nested in frames are found too. T must be the created class
// or a base of it; a wrong name or type trips the assert in debug builds.
template <typename T>
T* control(QWidget& client, const char* name, int index = -1) {
  T* found = client.findChild<T*>(QString::fromStdString(controlName(name, index)));
  Q_ASSERT(found != nullptr);
  return found;
}

// The array's length decides how many members are looked up: the table must hold a row for each
// index from 0 to N - 1, so group[3] of "PRAVO" is the widget "PRAVO_3".
template <typename T, std::size_t N>
void fillGroup(QWidget& client, const char* name, std::array<T*, N>& group) {
  for (std::size_t i = 0; i < N; ++i) {
    group[i] = control<T>(client, name, static_cast<int>(i));
  }
}

void buildMenus(QMenuBar& menuBar, FormControls& controls) {
  controls.opp = menuBar.addMenu(QStringLiteral("&Открыть"));
  controls.opp->setObjectName(QStringLiteral("opp"));
  controls.opf = controls.opp->addAction(QStringLiteral("&cache.bin"));
  controls.opf->setObjectName(QStringLiteral("opf"));
  // This is an action placed directly on the bar, with no menu below it.
  controls.pro = menuBar.addAction(QStringLiteral("О &программе"));
  controls.pro->setObjectName(QStringLiteral("pro"));

  // Alt alone and Alt with an underlined letter reach the bar through Qt; F10 opens the first
  // menu with its first item ready for Enter, as Alt with its letter does.
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), &menuBar);
  QMenu* first = controls.opp;
  // menuBar is also the context object of the connection, so the lambda cannot run once the bar it
  // refers to is destroyed.
  QObject::connect(f10, &QShortcut::activated, &menuBar, [&menuBar, first] {
    menuBar.setActiveAction(first->menuAction());
    // constFirst needs a menu that is not empty; the item added above guarantees that.
    first->setActiveAction(first->actions().constFirst());
  });
}

}  // namespace

// Rounds to the nearest pixel where integer division would cut off: 820 twips are 54.67 and give
// 55, 6800 give 453, and -120 give -8.
int twipsToPixels(int twips) {
  return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

FormControls buildForm(QWidget& client, QMenuBar& menuBar) {
  client.setFont(formFont(Face::Window));
  // 11040 by 7920 twips make a client area of 736 by 528 pixels.
  client.setFixedSize(twipsToPixels(kClientWidthTwips), twipsToPixels(kClientHeightTwips));

  // Indexed by the value of Container. A frame's slot stays null until its row has been handled,
  // so a row placed before its frame would get no parent.
  std::array<QWidget*, 4> containers{&client, nullptr, nullptr, nullptr};
  for (const ControlSpec& described : formLayout()) {
    QWidget* widget =
        createControl(described, containers[static_cast<std::size_t>(described.container)]);
    widget->setObjectName(QString::fromStdString(controlName(described.name, described.index)));
    widget->setGeometry(twipsToPixels(described.left), twipsToPixels(described.top),
                        twipsToPixels(described.width), twipsToPixels(described.height));
    // An explicit font on each widget keeps a bold frame from passing its weight on to the
    // controls inside it.
    widget->setFont(formFont(described.face));
    widget->setPalette(controlPalette(described, *widget));
    if (described.hidden) {
      widget->setVisible(false);
    }
    // Frames register themselves as parents for later rows. Any frame not named Frame2 or Frame3
    // takes the slot of Frame4, so a further frame needs its own Container value, array slot and
    // branch here.
    if (described.kind == ControlKind::Frame) {
      Container self = described.name == "Frame2"   ? Container::Frame2
                       : described.name == "Frame3" ? Container::Frame3
                                                    : Container::Frame4;
      containers[static_cast<std::size_t>(self)] = widget;
    }
  }

  FormControls controls;
  controls.cover = control<QFrame>(client, "ZASLONKA");
  controls.frame2 = control<QGroupBox>(client, "Frame2");
  controls.frame3 = control<QGroupBox>(client, "Frame3");
  controls.frame4 = control<QGroupBox>(client, "Frame4");
  controls.list1 = control<ListBox>(client, "List1");
  controls.list2 = control<ListBox>(client, "List2");
  fillGroup(client, "valu", controls.valu);
  fillGroup(client, "PRAVO", controls.pravo);
  fillGroup(client, "valu2", controls.valu2);
  fillGroup(client, "LEVO", controls.levo);
  fillGroup(client, "Label3", controls.label3);
  controls.find1 = control<QLineEdit>(client, "find1");
  controls.find2 = control<QLineEdit>(client, "find2");
  controls.command1 = control<QPushButton>(client, "Command1");
  controls.command2 = control<QPushButton>(client, "Command2");
  controls.command4 = control<QPushButton>(client, "Command4");
  controls.command5 = control<QPushButton>(client, "Command5");
  controls.command6 = control<QPushButton>(client, "Command6");
  controls.label4 = control<QLabel>(client, "Label4");
  controls.kX = control<QLineEdit>(client, "kX");
  controls.kY = control<QLineEdit>(client, "kY");
  controls.kZ = control<QLineEdit>(client, "kZ");
  controls.pog = control<QLineEdit>(client, "pog");
  // The rectangles are created as QFrame; looking them up as QWidget works because it is a base
  // class.
  controls.shape1 = control<QWidget>(client, "Shape1");
  controls.mpb = control<QWidget>(client, "mpb");
  buildMenus(menuBar, controls);
  return controls;
}

}  // namespace zelmora
