// A file whose values need more digits than a spreadsheet keeps, and its table as such a
// spreadsheet saves it: the fixture of apply's checks for cells that only round.
#pragma once

#include <string>

#include "tests/support/cache_builder.h"

namespace zelmora::test {

// Parts "part K" of objects "object J" whose values need 8 or 9 digits: slot i of object j of
// part k holds 1.2345678 × (1 + 14 × (objectsEach × k + j) + i) times 1, 100, 1e-7 or 1e14 in
// turn, so that a spreadsheet writes some with an exponent; every separator holds 0.
[[nodiscard]] CacheBuilder longValues(int parts, int objectsEach);

struct SavedTable {
  std::string text;
  int changedCells = 0;  // value cells whose text no longer reads as the file's value
};

// table, an export's CSV (one header row, cells never quoted, CRLF) with leadingColumns before
// its values, each value cell written as a spreadsheet that keeps digits significant digits
// writes it: as printf's %.<digits>G ("120.4", "1.23457E+14"), with the decimal comma when told.
[[nodiscard]] SavedTable savedWithDigits(const std::string& table, int leadingColumns,
                                         char separator, bool decimalComma, int digits = 6);

}  // namespace zelmora::test
