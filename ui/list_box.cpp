/*
 * Narrows QListWidget to one selected row announced by rowSelected. A user's change arrives
 * through onSelectionChanged, while selectRow emits the signal itself and mutes that path with
 * m_selectingByCode, so one call gives one signal.
 */
#include "ui/list_box.h"

#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QToolTip>

namespace zelmora {

ListBox::ListBox(QWidget* parent) : QListWidget(parent) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemSelectionChanged, this, &ListBox::onSelectionChanged);
}

int ListBox::selectedRow() const {
  // Reads the selection, not the current row, since a row can be current without being selected.
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBox::selectRow(int row) {
  if (row < 0 || row >= count()) {
    return;
  }
  // setCurrentRow reports a change of selection at once, but nothing if the row is selected
  // already; hence the flag and the explicit emit.
  m_selectingByCode = true;
  setCurrentRow(row);
  m_selectingByCode = false;
  emit rowSelected(row);
}

void ListBox::appendRows(const QStringList& rows) {
  addItems(rows);
}

bool ListBox::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) {
    return QListWidget::viewportEvent(event);
  }
  // Asked of the row under the pointer only, so a list of thousands holds no tooltip data.
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  if (!index.isValid()) {
    QToolTip::hideText();
    return true;
  }
  // The row's rectangle, in viewport coordinates, makes the tip vanish when the pointer leaves the
  // row.
  QToolTip::showText(help->globalPos(), index.data(Qt::DisplayRole).toString(), viewport(),
                     visualRect(index));
  return true;
}

void ListBox::focusInEvent(QFocusEvent* event) {
  QListWidget::focusInEvent(event);
  if (selectedRow() < 0) {
    // Must follow the base call, which sets the current row.
    selectionModel()->clearCurrentIndex();
  }
}

QItemSelectionModel::SelectionFlags ListBox::selectionCommand(const QModelIndex& index,
                                                              const QEvent* event) const {
  QItemSelectionModel::SelectionFlags flags = QListWidget::selectionCommand(index, event);
  if (!index.isValid() || flags.testFlag(QItemSelectionModel::Deselect) ||
      flags.testFlag(QItemSelectionModel::Toggle)) {
    return QItemSelectionModel::NoUpdate;
  }
  return flags;
}

void ListBox::onSelectionChanged() {
  if (m_selectingByCode) {
    return;
  }
  // An emptied selection gives -1 and raises no signal.
  int row = selectedRow();
  if (row >= 0) {
    emit rowSelected(row);
  }
}

}  // namespace zelmora
