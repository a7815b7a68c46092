// A list with one selected row whose selection, by the user or by code, raises one signal. The
// tooltip of each row is its whole text, which a narrow list cuts short with "…".
#pragma once

#include <QListWidget>
#include <QStringList>

namespace zelmora {

class ListBox : public QListWidget {
  Q_OBJECT

 public:
  explicit ListBox(QWidget* parent = nullptr);

  // The selected row, -1 when none.
  [[nodiscard]] int selectedRow() const;
  // Selects row and raises rowSelected once, also when the row is selected already. A row
  // outside the list changes nothing.
  void selectRow(int row);
  // Appends rows in one batch.
  void appendRows(const QStringList& rows);

 signals:
  // A row has been selected: by a click, by a key, or by selectRow.
  void rowSelected(int row);

 protected:
  bool viewportEvent(QEvent* event) override;
  // Qt makes the first row current when the list gains focus by keyboard; here focus alone
  // selects nothing, so the next arrow key selects the first row.
  void focusInEvent(QFocusEvent* event) override;
  // The user can move the selection but not take it away (Ctrl+click on the selected row, a
  // click below the last row).
  [[nodiscard]] QItemSelectionModel::SelectionFlags selectionCommand(
      const QModelIndex& index, const QEvent* event) const override;

 private:
  void onSelectionChanged();

  bool m_selectingByCode = false;
};

}  // namespace zelmora
