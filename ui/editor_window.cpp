/*
 * Builds the main window, wires its controls and carries a file through opening, browsing and
 * saving. openPath puts the part table into m_state and fills List1; selecting a part reads its
 * values and its objects into List2, and selecting an object reads that object's values. Each
 * successful read also records the bits shown in the boxes, and saveBoxes hands them on with the
 * texts so that a record changed in the meantime is noticed. Boxes, lists and m_state therefore
 * have to change together. The search drives the same selection handlers through SearchTarget and
 * gets their failures as exceptions.
 */
#include "ui/editor_window.h"

#include <QCloseEvent>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "model/display_name.h"
#include "text/slot_captions.h"
#include "text/value_text.h"
#include "ui/form_layout.h"
#include "ui/list_box.h"
#include "ui/messages.h"
#include "ui/toolkit.h"
#include "ui/version.h"

namespace zelmora {

namespace {

const QString kCaption = QStringLiteral("Zelmora %1").arg(QLatin1String(kVersion));
const QString kOpenTitle = QStringLiteral("Открыть файл cache.bin");
const QString kOpenFilter = QStringLiteral("Файлы cache.bin (*.bin)");
const QString kAboutTitle = QStringLiteral("О программе");
const QString kAboutText = QStringLiteral(
    "Программа Zelmora - редактор файлов cache.bin\r\r"
    "Автор: Brisvel\r"
    "Идея: Ordunt\r\r"
    "27 октября, 2006 год");
const QString kPartsCaption = QStringLiteral("Части: ");
const QString kObjectsCaption = QStringLiteral("Объекты: ");

QString fromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

// Makes one text per entry, in the same order, so a row number in a list is also the index of its
// entry. The selection handlers and saveBoxes rely on this.
QStringList rowTexts(auto&& entries) {
  QStringList rows;
  rows.reserve(static_cast<qsizetype>(entries.size()));
  for (const auto& entry : entries) {
    rows.append(fromUtf8(displayName(entry.name)));
  }
  return rows;
}

template <std::size_t N>
void setTexts(const std::array<QLineEdit*, N>& boxes, const auto& values) {
  for (std::size_t i = 0; i < N; ++i) {
    boxes[i]->setText(fromUtf8(formatValue(values[i])));
  }
}

// Bits tell apart what comparing floats does not: 0 and -0 are equal as floats but 0x00000000 and
// 0x80000000 here, and a NaN, unequal even to itself as a float, keeps a pattern that can be
// compared.
template <std::size_t N>
std::array<std::uint32_t, N> bitsOf(const std::array<float, N>& values) {
  std::array<std::uint32_t, N> bits{};
  std::ranges::transform(values, bits.begin(),
                         [](float value) { return std::bit_cast<std::uint32_t>(value); });
  return bits;
}

}  // namespace

// The controls are built first, because the connections and the search controller use m_controls,
// and startUp comes last because it sets those controls. The window flags offer no maximize
// button, in keeping with the fixed size set below.
EditorWindow::EditorWindow(Toolkit& toolkit, FileSystem& fileSystem, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      m_toolkit(toolkit),
      m_fileSystem(fileSystem) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(kCaption);
  setWindowIcon(QIcon(QStringLiteral(":/zelmora/icon/zelmora.xpm")));

  // The window's background is button face, like every panel and label on it.
  QPalette windowPalette = palette();
  windowPalette.setColor(QPalette::Window, windowPalette.color(QPalette::Button));
  setPalette(windowPalette);

  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("client"));
  m_controls = buildForm(*client, *menuBar());
  setCentralWidget(client);
  // The window takes the size its layout asks for and the user cannot resize it; activate()
  // applies this now instead of at the first show.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();

  connect(m_controls.opf, &QAction::triggered, this, &EditorWindow::openFlow);
  connect(m_controls.pro, &QAction::triggered, this, &EditorWindow::showAbout);
  connect(m_controls.list1, &ListBox::rowSelected, this, &EditorWindow::onPartSelected);
  connect(m_controls.list2, &ListBox::rowSelected, this, &EditorWindow::onObjectSelected);
  connect(m_controls.command1, &QPushButton::clicked, this, &EditorWindow::savePart);
  connect(m_controls.command2, &QPushButton::clicked, this, &EditorWindow::saveObject);
  // SearchTarget is a private base, so the conversion works only inside this class; make_unique
  // could not make it from *this.
  SearchTarget& target = *this;
  m_search = std::make_unique<SearchController>(m_controls, m_state, target, toolkit, fileSystem);
  // This is the second half of closeEvent: the close refused during a pass is asked for again
  // here.
  connect(m_search.get(), &SearchController::searchStopped, this, &QWidget::close);

  startUp();
}

// Puts the window in its state without a file: no progress, and the cover at 0, which also
// disables both frames.
void EditorWindow::startUp() {
  setProgressWidth(0);
  setCoverLeft(0);
  for (std::size_t i = 0; i < m_controls.valu.size(); ++i) {
    m_controls.valu[i]->setText(fromUtf8(partSlotCaption(static_cast<int>(i))));
  }
  const QColor buttonFace = palette().color(QPalette::Button);
  auto paintButtonFace = [&buttonFace](QLabel* label) {
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::Window, buttonFace);
    label->setPalette(labelPalette);
    // A label does not paint its own background by default, so the palette colour would not show
    // without this.
    label->setAutoFillBackground(true);
  };
  for (QLabel* label : m_controls.valu) {
    paintButtonFace(label);
  }
  for (QLabel* label : m_controls.valu2) {
    paintButtonFace(label);
  }
}

// A close that arrives during a pass is only noted and refused, since the pass is still running.
// The searchStopped connection closes the window later; isSearching() must be false by then, or
// that close would be refused as well.
void EditorWindow::closeEvent(QCloseEvent* event) {
  if (m_search->isSearching()) {
    m_search->stopSearch();
    event->ignore();
    return;
  }
  QMainWindow::closeEvent(event);
}

// Position 0 means that no file is loaded, and any other position that one is: m_fileLoaded and
// the enabling of both frames follow from the number alone.
void EditorWindow::setCoverLeft(int twips) {
  QFrame* cover = m_controls.cover;
  cover->move(twipsToPixels(twips), cover->y());
  // The cover hides the working area from the mouse; disabling it keeps Tab out as well.
  m_fileLoaded = twips != 0;
  m_controls.frame2->setEnabled(m_fileLoaded);
  m_controls.frame3->setEnabled(m_fileLoaded);
}

void EditorWindow::setProgressWidth(int twips) {
  QWidget* bar = m_controls.mpb;
  bar->resize(twipsToPixels(twips), bar->height());
}

void EditorWindow::openFlow() {
  std::optional<QString> chosen = m_toolkit.chooseExistingFile(this, {kOpenTitle, kOpenFilter});
  if (chosen) {
    openPath(*chosen);
  }
}

void EditorWindow::openPath(const QString& chosen) {
  // The path is kept as the bytes the file system uses, which need not be UTF-8, so messages take
  // it through pathForDisplay.
  const std::string path = QFile::encodeName(chosen).toStdString();
  OpenedFile opened;
  try {
    opened = openFile(path, m_fileSystem);
  } catch (const CacheError& error) {
    // Nothing changed: the window and the next save still belong to the file open before.
    showError(openFailed(pathForDisplay(path), error,
                         m_fileLoaded ? pathForDisplay(m_state.path) : std::string()));
    return;
  }

  m_state.path = path;
  m_state.partTable = std::move(opened.table);
  m_state.objectCounts = std::move(opened.counts);
  // The object list and the shown bits describe the file open before; left in place, they would be
  // used for a save into the new one.
  m_state.objectList.clear();
  m_state.partShown.reset();
  m_state.objectShown.reset();

  m_controls.list1->clear();
  m_controls.list2->clear();
  clearObjectBoxes();
  clearPartBoxes();
  const auto entries = m_state.partTable.entries();
  // Only the first partCount() entries are listed, so row k of List1 is entry k of the table, as
  // onPartSelected expects.
  m_controls.list1->appendRows(
      rowTexts(entries.first(static_cast<std::size_t>(m_state.partTable.partCount()))));
  m_controls.frame2->setTitle(kPartsCaption + QString::number(m_state.partTable.partCount()));

  // Has to come before setFocus below, because it enables the frames and Qt gives no focus to a
  // disabled widget.
  setCoverLeft(kCoverAwayLeftTwips);
  // A new file is browsed from its first part, by mouse or by keys.
  m_controls.list1->scrollToTop();
  m_controls.list2->scrollToTop();
  m_controls.list1->setFocus(Qt::OtherFocusReason);
  m_search->restartCoordinateSearch();
  emit fileLoaded();
  setProgressWidth(0);
}

void EditorWindow::showAbout() {
  m_toolkit.showMessage(this, kAboutTitle, kAboutText);
}

void EditorWindow::selectPart(int k) {
  m_controls.list1->selectRow(k);
}

void EditorWindow::selectObject(int j) {
  m_controls.list2->selectRow(j);
}

// Works because the handler runs within selectPart, so m_selectionError tells about this very
// selection on return. What is thrown is a CacheError, the type of that member, so a handler for
// SelectionFailed would not catch it.
bool EditorWindow::selectPartRow(std::int32_t k) {
  if (k >= m_controls.list1->count()) {
    return false;
  }
  selectPart(k);
  if (m_selectionError) {
    throw *m_selectionError;
  }
  return true;
}

// List2 holds the objects of the part selected last, so that part has to be selected first. With 3
// objects, rows 0 to 2 give true and row 3 gives false.
bool EditorWindow::selectObjectRow(std::int32_t j) {
  if (j >= m_controls.list2->count()) {
    return false;
  }
  selectObject(j);
  if (m_selectionError) {
    throw *m_selectionError;
  }
  return true;
}

int EditorWindow::selectedPart() const {
  return m_controls.list1->selectedRow();
}

int EditorWindow::selectedObject() const {
  return m_controls.list2->selectedRow();
}

void EditorWindow::clearObjectBoxes() {
  for (QLineEdit* box : m_controls.levo) {
    box->clear();
  }
}

void EditorWindow::clearPartBoxes() {
  for (QLineEdit* box : m_controls.pravo) {
    box->clear();
  }
}

// The object side is emptied before anything is read, because it belongs to the part selected
// before and must not remain if the read fails.
void EditorWindow::onPartSelected(int k) {
  m_selectionError.reset();
  clearObjectBoxes();
  m_state.objectShown.reset();
  m_state.objectList.clear();
  m_controls.list2->clear();

  const PartEntry& entry = m_state.partTable.entry(k);
  try {
    // The qualified name is needed: inside the class, the member selectPart hides the free
    // function.
    SelectedPart selected = zelmora::selectPart(m_state.path, m_state.partTable, k, m_fileSystem);
    setTexts(m_controls.pravo, selected.values);
    m_state.partShown = bitsOf(selected.values);
    m_state.objectList = std::move(selected.objects);
    m_controls.list2->appendRows(rowTexts(m_state.objectList));
    m_controls.frame3->setTitle(kObjectsCaption + QString::number(m_state.objectList.size()));
  } catch (const SelectionFailed& failed) {
    // Boxes left from another part would be saved into this one.
    if (failed.partValues()) {
      // The part's own values were read before the failure, so its boxes and shown bits are filled
      // as on success, while List2 stays empty.
      setTexts(m_controls.pravo, *failed.partValues());
      m_state.partShown = bitsOf(*failed.partValues());
    } else {
      clearPartBoxes();
      m_state.partShown.reset();
    }
    m_controls.frame3->setTitle(kObjectsCaption + QString::number(0));
    // Kept for selectPartRow, which throws it once this handler has returned; the user is told
    // here in either case.
    m_selectionError = failed;
    showError(partReadFailed(failed.step(), displayName(entry.name), pathForDisplay(m_state.path),
                             failed));
  }
}

void EditorWindow::onObjectSelected(int j) {
  m_selectionError.reset();
  const ObjectEntry& entry = m_state.objectList.at(static_cast<std::size_t>(j));
  try {
    const ObjectValues values = zelmora::selectObject(m_state.path, entry, m_fileSystem);
    setTexts(m_controls.levo, values);
    m_state.objectShown = bitsOf(values);
    // Must follow setTexts, which has just put this slot's number in the box; the caption replaces
    // it on screen, while objectShown keeps the bits read.
    m_controls.levo[format::kSeparatorSlot]->setText(
        fromUtf8(objectSlotCaption(format::kSeparatorSlot)));
  } catch (const SelectionFailed& failed) {
    clearObjectBoxes();
    m_state.objectShown.reset();
    m_selectionError = failed;
    showError(objectReadFailed(failed.step(), displayName(entry.name), pathForDisplay(m_state.path),
                               failed));
  }
}

void EditorWindow::savePart() {
  saveBoxes(ValueBlockKind::Part);
}

void EditorWindow::saveObject() {
  saveBoxes(ValueBlockKind::Object);
}

// Saves the boxes of one block into the record of the selected row. The texts are gathered in the
// order of savedSlots and handed to saveSlotTexts, which returns the slot whose text it could not
// convert, or nothing when all were converted.
void EditorWindow::saveBoxes(ValueBlockKind kind) {
  const bool part = kind == ValueBlockKind::Part;
  const int row = part ? selectedPart() : selectedObject();
  if (row < 0) {
    m_toolkit.beep();
    return;
  }
  auto box = [this, part](int slot) {
    const auto index = static_cast<std::size_t>(slot);
    return part ? m_controls.pravo.at(index) : m_controls.levo.at(index);
  };

  // A view into partShown or objectShown, not a copy, so the assignments after the save update
  // m_state itself. It stays empty when the boxes hold no values read.
  std::span<std::uint32_t> shown;
  if (part && m_state.partShown) {
    shown = *m_state.partShown;
  } else if (!part && m_state.objectShown) {
    shown = *m_state.objectShown;
  }
  const std::span<const int> order = savedSlots(kind);
  std::vector<SlotText> texts;
  texts.reserve(order.size());
  for (int slot : order) {
    QLineEdit* edit = box(slot);
    if (edit->text().contains(QLatin1Char('.'))) {
      // The box itself is changed, so the user sees the text that is saved: "1.5" becomes "1,5",
      // which parseValue accepts, while "1.5,5" becomes "1,5,5", which it refuses.
      edit->setText(fromUtf8(normalizeDecimal(edit->text().toStdString())));
    }
    std::optional<std::uint32_t> shownBits;
    if (!shown.empty()) {
      shownBits = shown[static_cast<std::size_t>(slot)];
    }
    texts.push_back({slot, edit->text().toStdString(), shownBits});
  }

  // List2 lists the objects of the selected row of List1, which the user cannot unselect.
  SaveRecords records{.part = m_state.partTable.entry(part ? row : selectedPart())};
  if (!part) {
    records.object = m_state.objectList.at(static_cast<std::size_t>(row));
  }
  try {
    std::optional<int> unconverted = saveSlotTexts(m_state.path, records, texts, m_fileSystem);
    // What the file holds now is what the next save of these boxes is checked against.
    if (!shown.empty()) {
      for (const SlotText& written : texts) {
        // When every text was converted, unconverted is empty and equals no slot, so all are
        // updated. If the third text failed, the first two are updated and the rest keep the bits
        // read earlier.
        if (written.slot == unconverted) {
          break;
        }
        // The texts before the break were converted by the save, so parseValue has a result to
        // give: "1,5" stores 0x3fc00000.
        shown[static_cast<std::size_t>(written.slot)] =
            std::bit_cast<std::uint32_t>(*parseValue(written.text));
      }
    }
    if (unconverted) {
      // The last argument is true when the very first slot in the save order failed, that is, when
      // no other slot came before it.
      showError(textNotConverted(boxDescription(kind, *unconverted).toStdString(),
                                 box(*unconverted)->text().toStdString(),
                                 *unconverted == order.front()));
      box(*unconverted)->setFocus(Qt::OtherFocusReason);
    }
  } catch (const RecordChanged& changed) {
    // The shown bits are left alone, so further saves are refused too while the record differs
    // from them; selecting the row again reads it anew.
    showError(changed.what());
  } catch (const CacheError& error) {
    // Which slots reached the file is unknown, so the shown bits stay as read: a slot that did
    // change refuses the next save until the block is read again.
    showError(saveFailed(pathForDisplay(m_state.path), error));
  }
}

// Names a box by its label and, when several saved slots share that label, adds its place among
// them by slot number, not by save order. If slots 3, 5 and 9 had the same label, slot 5 would get
// same = 3 and sameBefore = 1, hence "(2-е из 3)". Slots outside savedSlots are not counted.
QString EditorWindow::boxDescription(ValueBlockKind kind, int slot) const {
  const bool part = kind == ValueBlockKind::Part;
  auto label = [this, part](int s) {
    const auto index = static_cast<std::size_t>(s);
    return part ? m_controls.valu.at(index)->text() : m_controls.valu2.at(index)->text();
  };
  const QString name = label(slot);
  int sameBefore = 0;
  int same = 0;
  for (int other : savedSlots(kind)) {
    if (label(other) == name) {
      ++same;
      if (other < slot) {
        ++sameBefore;
      }
    }
  }
  QString description = QStringLiteral("«%1»").arg(name);
  if (same > 1) {
    description += QStringLiteral(" (%1-е из %2)").arg(sameBefore + 1).arg(same);
  }
  return description;
}

void EditorWindow::showError(const std::string& text) {
  m_toolkit.showMessage(this, kErrorTitle, fromUtf8(text));
}

}  // namespace zelmora
