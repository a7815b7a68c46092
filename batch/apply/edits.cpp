#include "batch/apply/edits.h"

#include <string_view>

#include "batch/apply/edit_readers.h"
#include "batch/input_error.h"

namespace zelmora {

void readEdits(std::istream& in, EditSink& sink) {
  // A spreadsheet or an editor may begin its UTF-8 with a byte order mark, before either form.
  if (in.peek() == 0xEF) {
    char mark[3] = {};
    in.read(mark, 3);
    if (std::string_view(mark, static_cast<std::size_t>(in.gcount())) != "\xEF\xBB\xBF") {
      throw InputError(kNoKnownForm);
    }
  }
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
