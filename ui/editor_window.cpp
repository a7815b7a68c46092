#include "ui/editor_window.h"

#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QStringList>
#include <cstddef>
#include <vector>

#include "model/cache_file.h"
#include "model/display_name.h"
#include "model/value_blocks.h"
#include "ui/form_layout.h"
#include "ui/list_box.h"
#include "ui/messages.h"
#include "ui/search_panel.h"
#include "ui/toolkit.h"
#include "ui/value_text.h"

namespace zelmora {

namespace {

const QString kCaption = QStringLiteral("Zelmora 1.1");
const QString kOpenTitle = QStringLiteral("Открыть файл cache.bin");
const QString kOpenFilter = QStringLiteral("Файлы cache.bin (*.bin)");
const QString kAboutTitle = QStringLiteral("О программе");
const QString kAboutText = QStringLiteral(
    "Программа Zelmora - редактор файлов cache.bin\r\r"
    "Автор: Brisvel\r"
    "Идея: Ordunt\r\r"
    "27 октября, 2006 год");
const QString kErrorTitle = QStringLiteral("Ошибка");
const QString kPartsCaption = QStringLiteral("Части: ");
const QString kObjectsCaption = QStringLiteral("Объекты: ");
const QString kSeparatorText = QStringLiteral("Разделитель");

QString fromUtf8(const std::string& text) {
  return QString::fromStdString(text);
}

std::string pathForDisplay(const std::string& path) {
  return QFile::decodeName(QByteArray::fromStdString(path)).toStdString();
}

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

}  // namespace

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
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  layout()->activate();

  connect(m_controls.opf, &QAction::triggered, this, &EditorWindow::openFlow);
  connect(m_controls.pro, &QAction::triggered, this, &EditorWindow::showAbout);
  connect(m_controls.list1, &ListBox::rowSelected, this, &EditorWindow::onPartSelected);
  connect(m_controls.list2, &ListBox::rowSelected, this, &EditorWindow::onObjectSelected);
  connect(m_controls.command1, &QPushButton::clicked, this, &EditorWindow::savePart);
  connect(m_controls.command2, &QPushButton::clicked, this, &EditorWindow::saveObject);
  new SearchPanel(*this, toolkit, fileSystem);

  startUp();
}

void EditorWindow::startUp() {
  setProgressWidth(0);
  setCoverLeft(0);
  for (std::size_t i = 0; i < m_controls.valu.size(); ++i) {
    m_controls.valu[i]->setText(QStringLiteral("Val %1").arg(i + 1));
  }
  const QColor buttonFace = palette().color(QPalette::Button);
  auto paintButtonFace = [&buttonFace](QLabel* label) {
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::Window, buttonFace);
    label->setPalette(labelPalette);
    label->setAutoFillBackground(true);
  };
  for (QLabel* label : m_controls.valu) {
    paintButtonFace(label);
  }
  for (QLabel* label : m_controls.valu2) {
    paintButtonFace(label);
  }
}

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
  if (!chosen) {
    return;
  }
  const std::string path = QFile::encodeName(*chosen).toStdString();
  PartTable table;
  ObjectCounts counts;
  try {
    table = loadPartTable(path, m_fileSystem);
    counts = countObjects(path, table, m_fileSystem);
  } catch (const CacheError&) {
    return;
  }

  m_state.path = path;
  m_state.partTable = std::move(table);
  m_state.objectCounts = std::move(counts);
  m_state.objectList.clear();

  m_controls.list1->clear();
  m_controls.list2->clear();
  clearObjectBoxes();
  clearPartBoxes();
  const auto entries = m_state.partTable.entries();
  m_controls.list1->appendRows(
      rowTexts(entries.first(static_cast<std::size_t>(m_state.partTable.partCount()))));
  m_controls.frame2->setTitle(kPartsCaption + QString::number(m_state.partTable.partCount()));

  setCoverLeft(kCoverAwayLeftTwips);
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

void EditorWindow::onPartSelected(int k) {
  clearObjectBoxes();
  m_state.objectList.clear();
  m_controls.list2->clear();

  const PartEntry& entry = m_state.partTable.entry(k);
  ReadStep step = ReadStep::Open;
  try {
    CacheFile file = CacheFile::openRead(m_state.path, m_fileSystem);
    step = ReadStep::Values;
    setTexts(m_controls.pravo, readPartValues(file, entry.valueOffset));
    step = ReadStep::Listing;
    ObjectList objects = listObjects(file, m_state.partTable, k);
    m_state.objectList = std::move(objects);
    m_controls.list2->appendRows(rowTexts(m_state.objectList));
    m_controls.frame3->setTitle(kObjectsCaption + QString::number(m_state.objectList.size()));
    file.close();
  } catch (const CacheError& error) {
    // Boxes left from another part would be saved into this one.
    if (step != ReadStep::Listing) {
      clearPartBoxes();
    }
    m_controls.frame3->setTitle(kObjectsCaption + QString::number(0));
    showError(partReadFailed(step, displayName(entry.name), pathForDisplay(m_state.path), error));
  }
}

void EditorWindow::onObjectSelected(int j) {
  const ObjectEntry& entry = m_state.objectList.at(static_cast<std::size_t>(j));
  ReadStep step = ReadStep::Open;
  try {
    CacheFile file = CacheFile::openRead(m_state.path, m_fileSystem);
    step = ReadStep::Values;
    setTexts(m_controls.levo, readObjectValues(file, entry.valueOffset));
    m_controls.levo[format::kSeparatorSlot]->setText(kSeparatorText);
    file.close();
  } catch (const CacheError& error) {
    clearObjectBoxes();
    showError(objectReadFailed(step, displayName(entry.name), pathForDisplay(m_state.path), error));
  }
}

void EditorWindow::savePart() {
  saveBoxes(ValueBlockKind::Part);
}

void EditorWindow::saveObject() {
  saveBoxes(ValueBlockKind::Object);
}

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

  const std::span<const int> order = savedSlots(kind);
  std::vector<SlotText> texts;
  texts.reserve(order.size());
  for (int slot : order) {
    QLineEdit* edit = box(slot);
    if (edit->text().contains(QLatin1Char('.'))) {
      edit->setText(fromUtf8(normalizeDecimal(edit->text().toStdString())));
    }
    texts.push_back({slot, edit->text().toStdString()});
  }

  // List2 lists the objects of the selected row of List1, which the user cannot unselect.
  SaveRecords records{.part = m_state.partTable.entry(part ? row : selectedPart())};
  if (!part) {
    records.object = m_state.objectList.at(static_cast<std::size_t>(row));
  }
  try {
    std::optional<int> unconverted = saveSlotTexts(m_state.path, records, texts, m_fileSystem);
    if (unconverted) {
      showError(textNotConverted(boxDescription(kind, *unconverted).toStdString(),
                                 box(*unconverted)->text().toStdString(),
                                 *unconverted == order.front()));
    }
  } catch (const LayoutChanged&) {
    showError(std::string(kLayoutChanged));
  } catch (const CacheError& error) {
    showError(saveFailed(pathForDisplay(m_state.path), error));
  }
}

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
