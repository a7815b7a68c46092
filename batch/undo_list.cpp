/*
 * Writes changes out as one JSON array: construction opens it, each change appends an object, and
 * finish closes it, so finish must come last, even with no changes.
 */
#include "batch/undo_list.h"

#include "batch/address.h"
#include "batch/bits_text.h"
#include "batch/edit_format.h"
#include "batch/export/exported_name.h"

namespace zelmora {

UndoList::UndoList(std::ostream& out) : m_writer(out) {
  m_writer.beginArray();
}

void UndoList::change(const BatchChange& change) {
  // The old value goes out as its bits, not as a decimal, so no rounding can alter it.
  m_writer.beginObject()
      .key(edit_format::kAddress)
      .string(addressText(change.address))
      .key(edit_format::kName)
      .string(exportedName(change.nameBytes))
      .key(edit_format::kSlot)
      .number(change.slot)
      .key(edit_format::kBits)
      .string(bitsText(change.oldValue))
      .endObject();
}

void UndoList::finish() {
  m_writer.endArray().finish();
}

}  // namespace zelmora
