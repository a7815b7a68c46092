// An undo output that keeps the list in memory and remembers how it ended.
#pragma once

#include <sstream>

#include "batch/apply/apply_batch.h"

namespace zelmora::test {

class MemoryUndo : public UndoOutput {
 public:
  std::ostream& stream() override { return text; }
  void finish() override { finished = true; }
  void keep() override { kept = true; }
  void discard() override { discarded = true; }

  std::ostringstream text;
  bool finished = false;
  bool kept = false;
  bool discarded = false;
};

}  // namespace zelmora::test
