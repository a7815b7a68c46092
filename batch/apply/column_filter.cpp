#include "batch/apply/column_filter.h"

#include <algorithm>
#include <string>

#include "batch/address.h"
#include "batch/apply/record_conflict.h"
#include "batch/input_error.h"
#include "batch/quoted_text.h"
#include "model/format.h"
#include "text/slot_names.h"

namespace zelmora {
namespace {

std::uint32_t slotBit(int slot) {
  return static_cast<std::uint32_t>(1) << slot;
}

// row with the cells columns takes into chosen, which keeps its buffers from row to row.
void chooseCells(const RowEdit& row, const ColumnChoice& columns, RowEdit& chosen) {
  chosen = row;
  // A row as exported goes whole, to be skipped as unedited: the chosen cells alone would be
  // checked against a record another writer may have changed since.
  if (checkRowDigest(row).unedited) {
    return;
  }
  // Only a well-formed address has a "/" and names an object; the cells of any other row do
  // not matter, as its address is refused.
  const ValueBlockKind kind =
      row.address.find('/') != std::string::npos ? ValueBlockKind::Object : ValueBlockKind::Part;
  std::erase_if(chosen.cells,
                [&](const CellEdit& cell) { return !columns.takes(kind, cell.slot); });
}

}  // namespace

ColumnChoice ColumnChoice::parse(std::string_view list, std::string_view optionName) {
  const std::string option(optionName);
  ColumnChoice choice;
  for (std::size_t start = 0;;) {
    const std::size_t comma = std::min(list.find(',', start), list.size());
    const std::string_view item = list.substr(start, comma - start);
    const std::optional<int> part = slotNamed(ValueBlockKind::Part, item);
    const std::optional<int> object = slotNamed(ValueBlockKind::Object, item);
    if (part || object) {
      choice.m_partSlots |= part ? slotBit(*part) : 0;
      choice.m_objectSlots |= object ? slotBit(*object) : 0;
    } else if (!item.empty() && item.find_first_not_of("0123456789") == std::string_view::npos) {
      const std::int32_t slot = parseIndex(item, optionName);
      if (slot >= format::kPartValueCount) {
        throw InputError(option + ": " + missingSlotMessage(ValueBlockKind::Part, slot));
      }
      choice.m_partSlots |= slotBit(slot);
      choice.m_objectSlots |= slot < format::kObjectValueCount ? slotBit(slot) : 0;
    } else {
      throw InputError(option + ": " + quotedText(item) +
                       " не столбец; столбцы пишутся через запятую именами из заголовка export "
                       "(x, y, z, rot0 … size2_2 у объектов, v1..v19 у частей) или номерами "
                       "слотов");
    }
    if (comma == list.size()) {
      return choice;
    }
    start = comma + 1;
  }
}

bool ColumnChoice::takes(ValueBlockKind kind, int slot) const {
  const std::uint32_t slots = kind == ValueBlockKind::Part ? m_partSlots : m_objectSlots;
  return slot >= 0 && slot < 32 && (slots & slotBit(slot)) != 0;
}

// The checks ahead of sink's, on the filtered rows.
class ColumnFilter::FilteredAhead : public EditSink::Ahead {
 public:
  FilteredAhead(std::unique_ptr<Ahead> ahead, const ColumnChoice& columns)
      : m_ahead(std::move(ahead)), m_columns(columns) {}

  bool check(const RowEdit& row) override {
    chooseCells(row, m_columns, m_row);
    return m_ahead->check(m_row);
  }
  [[nodiscard]] Ahead& inner() const { return *m_ahead; }

 private:
  std::unique_ptr<Ahead> m_ahead;
  const ColumnChoice& m_columns;
  RowEdit m_row;
};

std::unique_ptr<EditSink::Ahead> ColumnFilter::ahead() {
  return std::make_unique<FilteredAhead>(m_sink.ahead(), m_columns);
}

void ColumnFilter::row(const RowEdit& row, Ahead* ahead) {
  chooseCells(row, m_columns, m_row);
  // Every Ahead the reader holds came from ahead() above.
  m_sink.row(m_row, ahead != nullptr ? &static_cast<FilteredAhead*>(ahead)->inner() : nullptr);
}

}  // namespace zelmora
