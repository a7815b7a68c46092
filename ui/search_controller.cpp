/*
 * Turns clicks of three buttons into searches and keeps the place where the next one resumes. A
 * name search finishes within its click, on a short-lived view of one list. A coordinate search
 * runs under a BusyWork whose address sits in m_pass meanwhile: each progress call steps it,
 * events are handled there, and one of them may call stopSearch. The stop comes back as
 * WorkStopped, which runPass turns into an empty result and searchCoordinates into the
 * searchStopped signal.
 */
#include "ui/search_controller.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include "ui/busy_work.h"
#include "ui/list_box.h"
#include "ui/messages.h"
#include "ui/toolkit.h"

namespace zelmora {
namespace {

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

// The window as the coordinate search sees it. The pass shows its progress before each entry,
// which is where it lets the window's events run and where a stop ends it.
class TargetHost : public SearchHost {
 public:
  TargetHost(SearchTarget& target, BusyWork& pass) : m_target(target), m_pass(pass) {}

  // The width goes first, so the events handled in the step can already paint it. WorkStopped
  // passes from here through searchNext to runPass.
  void setProgressWidth(int twips) override {
    m_target.setProgressWidth(twips);
    m_pass.step();
  }
  bool selectPart(std::int32_t k) override { return m_target.selectPartRow(k); }
  bool selectObject(std::int32_t j) override { return m_target.selectObjectRow(j); }

 private:
  SearchTarget& m_target;
  BusyWork& m_pass;
};

// Copied once as UTF-8 when a pass starts, so the whole pass works on one set of values.
SearchBoxTexts boxTexts(const FormControls& controls) {
  return {controls.kX->text().toStdString(), controls.kY->text().toStdString(),
          controls.kZ->text().toStdString(), controls.pog->text().toStdString()};
}

}  // namespace

SearchController::SearchController(const FormControls& controls, const EditorState& state,
                                   SearchTarget& target, Toolkit& toolkit, FileSystem& fileSystem)
    : m_controls(controls),
      m_state(state),
      m_target(target),
      m_toolkit(toolkit),
      m_fileSystem(fileSystem) {
  connect(controls.command4, &QPushButton::clicked, this, &SearchController::findPart);
  connect(controls.command5, &QPushButton::clicked, this, &SearchController::findObject);
  connect(controls.command6, &QPushButton::clicked, this, &SearchController::searchCoordinates);
  // textChanged fires also when code sets a different text, not just when the user types; either
  // way the old place no longer fits the values.
  for (QLineEdit* box : {controls.kX, controls.kY, controls.kZ, controls.pog}) {
    connect(box, &QLineEdit::textChanged, this, [this] { m_searchCursor.reset(); });
  }
}

void SearchController::findPart() {
  ListRows rows(*m_controls.list1);
  findNext(m_controls.find1->text(), rows, m_partFindCursor);
}

void SearchController::findObject() {
  ListRows rows(*m_controls.list2);
  findNext(m_controls.find2->text(), rows, m_objectFindCursor);
}

void SearchController::stopSearch() noexcept {
  if (m_pass != nullptr) {
    m_pass->stop();
  }
}

std::optional<SearchResult> SearchController::runPass() {
  BusyWork pass(*m_controls.mpb->window(), m_toolkit);
  m_pass = &pass;
  // Declared after pass and so destroyed before it: m_pass is null again by the time the BusyWork
  // goes, also when another exception leaves this method.
  const auto passEnded = qScopeGuard([this] { m_pass = nullptr; });
  TargetHost host(m_target, pass);
  std::optional<SearchResult> result;
  try {
    result = searchNext(m_state.path, m_state.partTable, m_state.objectCounts, boxTexts(m_controls),
                        m_searchCursor, host, m_fileSystem);
  } catch (const WorkStopped&) {
    result.reset();
  }
  return result;
}

void SearchController::searchCoordinates() {
  // The BusyWork is gone once this returns, so a handler of searchStopped, like the message box
  // below, runs with isSearching() already false.
  const std::optional<SearchResult> ran = runPass();
  if (!ran) {
    emit searchStopped();
    return;
  }
  const SearchResult& result = *ran;
  // Stays empty for an outcome with nothing to tell. error is read only for Failed and axis only
  // for OutOfRange.
  std::string message;
  // A failed selection of a match has told the user already.
  if (result.outcome == SearchOutcome::Failed && result.part < 0) {
    message = searchFailed(pathForDisplay(m_state.path), *result.error);
  } else if (result.outcome == SearchOutcome::OutOfRange) {
    message = coordinateOutOfRange(*result.axis);
  }
  if (!message.empty()) {
    m_toolkit.showMessage(m_controls.mpb->window(), kErrorTitle, QString::fromStdString(message));
  }
}

}  // namespace zelmora
