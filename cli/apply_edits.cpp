#include "cli/apply_edits.h"

#include "cli/apply_edit_readers.h"

namespace zelmora::cli {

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

}  // namespace zelmora::cli
