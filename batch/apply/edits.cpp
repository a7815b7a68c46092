#include "batch/apply/edits.h"

#include "batch/apply/edit_readers.h"

namespace zelmora {

void readEdits(std::istream& in, EditSink& sink) {
  // A JSON document starts with "{" or "[" after blanks; a CSV table with its header.
  while (in.peek() == ' ' || in.peek() == '\t' || in.peek() == '\r' || in.peek() == '\n') {
    in.get();
  }
  const int first = in.peek();
  if (first == '{' || first == '[') {
    readJsonEdits(in, sink);
  } else {
    readCsvEdits(in, sink);
  }
}

}  // namespace zelmora
