// The undo list a save writes before it writes the file: a JSON list of edits that writes every
// changed slot's old bits back, as apply reads it ({"address", "name", "slot", "bits"}).
#pragma once

#include <ostream>

#include "batch/apply/edit_resolver.h"
#include "batch/json_writer.h"

namespace zelmora {

class UndoList : public ChangeListener {
 public:
  explicit UndoList(std::ostream& out);

  void change(const BatchChange& change) override;
  // Ends the list and flushes it.
  void finish();

 private:
  JsonWriter m_writer;
};

}  // namespace zelmora
