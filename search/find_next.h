// The name search: the next row of a list whose name contains a text, in any letter case.
#pragma once

#include <QString>
#include <cstdint>

namespace zelmora {

// The first row the next search on a list examines; one per list.
using FindCursor = std::int16_t;

// A list as the name search sees it. Its row count stays below 32767.
class NameList {
 public:
  virtual ~NameList() = default;

  [[nodiscard]] virtual int rowCount() const = 0;
  // The row's text as the list shows it.
  [[nodiscard]] virtual QString rowText(int row) const = 0;
  // Selects the row with the full effect of the user's click on it.
  virtual void selectRow(int row) = 0;
};

// Examines the rows from cursor to the end of the list, each without its outer spaces
// (U+0020), for text as given, compared case-insensitively; selects the first that contains
// it and sets cursor after it. An empty text examines nothing. Afterwards a cursor at or past
// the row count is 0. When nothing matches nothing is selected.
void findNext(const QString& text, NameList& list, FindCursor& cursor);

}  // namespace zelmora
