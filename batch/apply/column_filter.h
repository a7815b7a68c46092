// The columns a batch applies when it is told to apply only some: the cells of the others are
// dropped from each row before it is checked, so they are no edits at all, while the row's
// address and name are checked as ever.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "batch/apply/edits.h"
#include "model/value_blocks.h"

namespace zelmora {

// The slots a list of columns names, of either kind of record.
class ColumnChoice {
 public:
  // Reads "x,y,v3,5": column names as export writes them (text/slot_names.h), of objects or of
  // parts, or slot numbers, which name the slot of both. Throws InputError naming optionName for
  // an empty item, a name of no column, or a number past every record's slots.
  [[nodiscard]] static ColumnChoice parse(std::string_view list, std::string_view optionName);

  [[nodiscard]] bool takes(ValueBlockKind kind, int slot) const;

 private:
  std::uint32_t m_partSlots = 0;
  std::uint32_t m_objectSlots = 0;
};

// An EditSink that passes every row to sink with only the cells of the chosen columns.
class ColumnFilter : public EditSink {
 public:
  ColumnFilter(EditSink& sink, const ColumnChoice& columns) : m_sink(sink), m_columns(columns) {}

  [[nodiscard]] std::unique_ptr<Ahead> ahead() override;
  void row(const RowEdit& row, Ahead* ahead) override;
  void problem(const char* whereWord, std::int64_t whereNumber,
               const std::string& message) override {
    m_sink.problem(whereWord, whereNumber, message);
  }
  void notApplied(const std::string& list, std::int64_t count) override {
    m_sink.notApplied(list, count);
  }

 private:
  class FilteredAhead;

  EditSink& m_sink;
  ColumnChoice m_columns;
  RowEdit m_row;  // the row being taken, its cells chosen; reused from row to row
};

}  // namespace zelmora
