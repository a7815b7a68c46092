/*
 * Flattens what the window shows into string lists that tests can compare directly. Numbers are
 * turned into text so that selections, positions and widths fit the same list as rows and box
 * texts.
 */
#include "tests/ui/window_fixture.h"

namespace zelmora::test {

QStringList rows(const QListWidget& list) {
  QStringList result;
  for (int i = 0; i < list.count(); ++i) {
    result.append(list.item(i)->text());
  }
  return result;
}

QStringList snapshot(const EditorWindow& window) {
  const FormControls& c = window.controls();
  QStringList shown;
  // Entries carry no labels, so two snapshots are comparable only because the order is fixed.
  shown << rows(*c.list1) << QString::number(c.list1->selectedRow()) << rows(*c.list2)
        << QString::number(c.list2->selectedRow()) << texts(c.pravo) << texts(c.levo)
        << c.frame2->title() << c.frame3->title() << QString::number(c.cover->x())
        << QString::number(c.mpb->width()) << QString::fromStdString(window.state().path);
  for (const QLineEdit* box : {c.find1, c.find2, c.kX, c.kY, c.kZ, c.pog}) {
    shown << box->text();
  }
  return shown;
}

}  // namespace zelmora::test
