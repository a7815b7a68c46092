// Edits that only round the file's values, as a spreadsheet or a script makes them when it saves
// fewer digits than a value needs: found cell by cell, then refused, kept or written as the user
// chooses.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/apply/edits.h"
#include "model/value_blocks.h"

namespace zelmora {

// What apply does with the cells that only round the file's value.
enum class RoundedCells {
  Refuse,  // the batch is refused, their count and the first few told
  Keep,    // they are not edits: their slots keep the file's values
  Write,   // they are edits like any other
};

// Whether text, a decimal number as apply reads one ("." or "," between its digits, an optional
// exponent), is old rounded to fewer digits than the shortest text of old has. The digits of a
// text end at a decimal place, the place of its last digit, trailing zeros counted ("120" at the
// ones, "1.23457E+14" at 10^9, "0,00" at hundredths); the text rounds old when that place is
// coarser than the last nonzero digit of old's shortest text and the text is that text rounded
// to nearest there, either neighbour of a tie. So 120.4 is rounded by "120" and by "1,2E2", not
// by "121" or "120.0"; 99.96 is rounded by "100.0". False when old is NaN, an infinity or zero.
[[nodiscard]] bool roundsOnly(std::string_view text, float old);

// The spelling of cell that only rounds the file's value oldBits to newBits, the bits the cell
// was checked to give: its "text" or its JSON "value", when one of them rounds and the cell
// neither names newBits by its "bits" nor adds to the value. None for every other cell.
[[nodiscard]] std::optional<std::string_view> roundingSpelling(const CellEdit& cell,
                                                               std::uint32_t oldBits,
                                                               std::uint32_t newBits);

// The cells of a batch that only round, as a refusal tells them: how many, and the first few
// as lines in input order ("строка 3: 0/1: x (слот 0): «120» лишь округляет значение файла
// 120,4").
class RoundedList {
 public:
  static constexpr std::size_t kShown = 5;

  // One more such cell: slot of the record row names, holding old, given as quoted (the
  // spelling as a message quotes it). quoted may be null once kShown are shown.
  void add(const RowEdit& row, ValueBlockKind kind, int slot, float old, const std::string* quoted);

  [[nodiscard]] std::int64_t count() const { return m_count; }
  [[nodiscard]] const std::vector<std::string>& shown() const { return m_shown; }

 private:
  std::int64_t m_count = 0;
  std::vector<std::string> m_shown;
};

}  // namespace zelmora
