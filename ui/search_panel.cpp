/*
 * Joins the name and coordinate searches to an EditorWindow. Each click builds a small adapter on
 * the stack, through which the search reads the window's controls and selects rows as it goes,
 * while the panel's cursors carry the place from one click to the next. The coordinate search
 * returns its outcome as a value, and only then is a message chosen and shown.
 */
#include "ui/search_panel.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>

#include "ui/editor_window.h"
#include "ui/list_box.h"
#include "ui/search_messages.h"
#include "ui/toolkit.h"

namespace zelmora {
namespace {

const QString kErrorTitle = QStringLiteral("Ошибка");

// A list of the window as the name search sees it; a selection runs the click's handler.
class ListRows : public NameList {
 public:
  explicit ListRows(ListBox& list) : m_list(list) {}

  int rowCount() const override { return m_list.count(); }
  QString rowText(int row) const override { return m_list.item(row)->text(); }
  void selectRow(int row) override { m_list.selectRow(row); }

 private:
  ListBox& m_list;
};

// The window as the coordinate search sees it.
class WindowSearchHost : public SearchHost {
 public:
  explicit WindowSearchHost(EditorWindow& window) : m_window(window) {}

  // Reads the boxes at the moment the search asks, so nothing of their text is kept between
  // clicks.
  SearchBoxTexts boxTexts() const override {
    const FormControls& controls = m_window.controls();
    return {controls.kX->text().toStdString(), controls.kY->text().toStdString(),
            controls.kZ->text().toStdString(), controls.pog->text().toStdString()};
  }
  void setProgressWidth(int twips) override { m_window.setProgressWidth(twips); }
  // False tells the search that the list has no such row, and the selection is left alone: with 5
  // rows, k = 4 is selected and k = 5 is refused. Only the upper end is tested, so k must not be
  // negative.
  bool selectPart(std::int32_t k) override {
    if (k >= m_window.controls().list1->count()) {
      return false;
    }
    m_window.selectPart(k);
    return true;
  }
  bool selectObject(std::int32_t j) override {
    if (j >= m_window.controls().list2->count()) {
      return false;
    }
    m_window.selectObject(j);
    return true;
  }

 private:
  EditorWindow& m_window;
};

}  // namespace

// The window owns the panel as its QObject parent and deletes it; toolkit and fileSystem are only
// borrowed and must outlive it.
SearchPanel::SearchPanel(EditorWindow& window, Toolkit& toolkit, FileSystem& fileSystem)
    : QObject(&window), m_window(window), m_toolkit(toolkit), m_fileSystem(fileSystem) {
  setObjectName(QStringLiteral("searchPanel"));
  const FormControls& controls = window.controls();
  connect(controls.command4, &QPushButton::clicked, this, &SearchPanel::findPart);
  connect(controls.command5, &QPushButton::clicked, this, &SearchPanel::findObject);
  connect(controls.command6, &QPushButton::clicked, this, &SearchPanel::searchCoordinates);
  for (QLineEdit* box : {controls.kX, controls.kY, controls.kZ, controls.pog}) {
    // Setting a different text from code resets the cursor too, since textChanged does not tell
    // typing from setText.
    connect(box, &QLineEdit::textChanged, this, [this] { m_searchCursor.reset(); });
  }
  // The window sets mpb to 0 itself right after.
  connect(&window, &EditorWindow::fileLoaded, this, [this] { m_searchCursor.reset(); });
}

void SearchPanel::findPart() {
  ListRows rows(*m_window.controls().list1);
  // Each list has its own cursor, so a find in List1 does not lose the place reached in List2.
  findNext(m_window.controls().find1->text(), rows, m_partFindCursor);
}

void SearchPanel::findObject() {
  ListRows rows(*m_window.controls().list2);
  findNext(m_window.controls().find2->text(), rows, m_objectFindCursor);
}

void SearchPanel::searchCoordinates() {
  WindowSearchHost host(m_window);
  const EditorState& state = m_window.state();
  const SearchResult result = searchNext(state.path, state.partTable, state.objectCounts,
                                         m_searchCursor, host, m_fileSystem);
  std::string message;
  if (result.outcome == SearchOutcome::Failed) {
    // state.path holds the bytes of the file name in the system's encoding. They are decoded and
    // turned into UTF-8, because the message around them is UTF-8 and fromStdString below reads it
    // as such.
    const QString path = QFile::decodeName(QByteArray::fromStdString(state.path));
    message = searchFailed(path.toStdString(), *result.error);
  } else if (result.outcome == SearchOutcome::OutOfRange) {
    message = coordinateOutOfRange(*result.axis);
  }
  // Outcomes other than the two above leave the text empty, and no box appears.
  if (!message.empty()) {
    m_toolkit.showMessage(&m_window, kErrorTitle, QString::fromStdString(message));
  }
}

}  // namespace zelmora
