#include "search/find_next.h"

namespace zelmora {
namespace {

QString withoutOuterSpaces(const QString& text) {
  qsizetype first = 0;
  qsizetype end = text.size();
  while (first < end && text[first] == QLatin1Char(' ')) {
    ++first;
  }
  while (end > first && text[end - 1] == QLatin1Char(' ')) {
    --end;
  }
  return text.sliced(first, end - first);
}

}  // namespace

void findNext(const QString& text, NameList& list, FindCursor& cursor) {
  if (!text.isEmpty()) {
    const int last = list.rowCount() - 1;
    // The cursor is the loop position: it always holds the row being examined.
    for (; cursor <= last; ++cursor) {
      if (withoutOuterSpaces(list.rowText(cursor)).contains(text, Qt::CaseInsensitive)) {
        list.selectRow(cursor);
        ++cursor;
        break;
      }
    }
  }
  if (cursor >= list.rowCount()) {
    cursor = 0;
  }
}

}  // namespace zelmora
