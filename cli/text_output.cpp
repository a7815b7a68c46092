/*
 * Turns an opened file's entries, a block's values or a list of objects into the rows of one
 * TextTable per call. Numbers keep the right alignment that Column has by default, while names ask
 * for Align::Left. Part and object names pass through displayName and then cellText before they
 * become cells. A table is printed after its last row is added, since the column widths depend on
 * all rows.
 */
#include "cli/text_output.h"

#include <cstddef>
#include <string>

#include "batch/bits_text.h"
#include "cli/text_table.h"
#include "model/display_name.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora::cli {

void printEntries(std::ostream& out, const OpenedFile& opened) {
  out << "Частей: " << opened.table.partCount() << '\n';
  TextTable table({{"№"},
                   {"смещение"},
                   {"размер"},
                   {"длина имени"},
                   {"имя", Align::Left},
                   {"блок значений"},
                   {"объектов"},
                   {"конец", Align::Left}});
  // The end entry has the last index and alone gets the mark in the last column. With no entries
  // last is -1 and the loop does not run.
  const std::int32_t last = opened.table.entryCount() - 1;
  for (std::int32_t e = 0; e <= last; ++e) {
    const PartEntry& entry = opened.table.entry(e);
    // counts is indexed with e up to last, so it must hold an element for the end entry too.
    table.addRow({std::to_string(e), std::to_string(entry.recordOffset()),
                  std::to_string(entry.size), std::to_string(entry.nameLength),
                  cellText(displayName(entry.name)), std::to_string(entry.valueOffset),
                  std::to_string(opened.counts[static_cast<std::size_t>(e)]),
                  e == last ? "да" : ""});
  }
  table.print(out);
}

void printValues(std::ostream& out, ValueBlockKind kind, std::span<const float> values) {
  TextTable table({{"слот"}, {"имя", Align::Left}, {"биты"}, {"текст", Align::Left}});
  for (std::size_t i = 0; i < values.size(); ++i) {
    const int slot = static_cast<int>(i);
    table.addRow(
        {std::to_string(slot), slotName(kind, slot), bitsText(values[i]), formatValue(values[i])});
  }
  table.print(out);
}

void printObjects(std::ostream& out, const ObjectList& objects, const NamePattern* only) {
  TextTable table(
      {{"№"}, {"смещение"}, {"размер"}, {"длина имени"}, {"имя", Align::Left}, {"блок значений"}});
  std::size_t shown = 0;
  for (std::size_t j = 0; j < objects.size(); ++j) {
    const ObjectEntry& object = objects[j];
    if (only != nullptr && !only->matchesNameBytes(object.name)) {
      continue;
    }
    // shown counts the rows that pass the filter, while the first cell keeps j, the index in the
    // whole list. If just objects 2 and 5 match, the heading line says 2 and the rows are numbered
    // 2 and 5.
    ++shown;
    table.addRow({std::to_string(j), std::to_string(object.recordOffset()),
                  std::to_string(object.size), std::to_string(object.nameLength),
                  cellText(displayName(object.name)), std::to_string(object.valueOffset)});
  }
  out << "Объектов: " << shown << '\n';
  table.print(out);
}

}  // namespace zelmora::cli
