#include "batch/apply/edits.h"

#include <optional>
#include <string_view>

#include "batch/apply/edit_readers.h"
#include "batch/input_error.h"

namespace zelmora {
namespace {

// The encoding the byte order mark at the start of in names, the mark taken; nullopt, nothing
// taken, when there is none. A spreadsheet or an editor may begin its text with one.
std::optional<TextEncoding> takeByteOrderMark(std::istream& in) {
  const auto first = static_cast<unsigned char>(in.peek());
  std::string_view mark;
  TextEncoding marked = TextEncoding::Utf8;
  if (first == 0xEF) {
    mark = "\xEF\xBB\xBF";
  } else if (first == 0xFF) {
    mark = "\xFF\xFE";
    marked = TextEncoding::Utf16Le;
  } else if (first == 0xFE) {
    mark = "\xFE\xFF";
    marked = TextEncoding::Utf16Be;
  } else {
    return std::nullopt;
  }
  // The lead of a mark begins neither form in any encoding: what is no mark is no edits.
  char read[3] = {};
  in.read(read, static_cast<std::streamsize>(mark.size()));
  if (std::string_view(read, static_cast<std::size_t>(in.gcount())) != mark) {
    throw InputError(kNoKnownForm);
  }
  return marked;
}

// The edits of UTF-8 in, of the form they start with.
void readForm(std::istream& in, EditSink& sink) {
  // A JSON document starts with "{" or "[" after blanks; a CSV table with its header, whose
  // record comes after the blank lines before it, as parseRecord ends them.
  std::int64_t header = 1;
  for (int c = in.peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = in.peek()) {
    in.get();
    if (c == '\n' || (c == '\r' && in.peek() != '\n')) {
      ++header;
    }
  }
  const int first = in.peek();
  if (first == '{' || first == '[') {
    readJsonEdits(in, sink);
  } else {
    readCsvEdits(in, sink, header);
  }
}

}  // namespace

void readEdits(std::istream& in, EditSink& sink, TextEncoding encoding) {
  const TextEncoding read = takeByteOrderMark(in).value_or(encoding);
  if (read == TextEncoding::Utf8) {
    readForm(in, sink);
    return;
  }
  Utf8Conversion conversion(in, read);
  std::istream converted(&conversion);
  // What the conversion throws reaches the reader, not only the stream's state.
  converted.exceptions(std::ios::badbit);
  readForm(converted, sink);
}

}  // namespace zelmora
