// Reading an EDITS input of apply, row by row as it arrives: an export's CSV in any style a
// spreadsheet saves it in, an export's JSON, a JSON list of {address, slot, text | bits, name?}, or
// the document `diff --json` writes (its "changed" list).
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/apply/text_encoding.h"

namespace zelmora {

// How a cell's text reads: as the export's CSV wrote it in its style, or as `set` reads a
// text, with either separator.
enum class TextStyle { Point, Comma, Either };

// One slot's new value, in each spelling the edits give for it. The texts are views into the
// reader's buffer, valid while the sink takes the row.
struct CellEdit {
  int slot = 0;
  std::optional<std::string_view> text;
  TextStyle textStyle = TextStyle::Either;
  std::optional<std::string_view> bits;
  // A JSON number's text, as written.
  std::optional<std::string_view> number;
  // A number added to the slot's value as the file holds it when the row is checked, as move
  // gives it; the row has no other spelling then.
  std::optional<float> add;
  // The bits a diff says the slot held before (its oldValue): the file must still hold them.
  std::optional<std::string_view> oldBits;
};

// How a row spells its record's name: as export writes it (every byte kept), or as the list
// shows it, as diff writes it (up to the first zero byte).
enum class NameSpelling { Exported, Displayed };

struct RowEdit {
  // Where the row is in the input, as a message names it: "строка 12", "элемент 3".
  const char* whereWord = "строка";
  std::int64_t whereNumber = 0;
  std::string address;
  std::optional<std::string_view> name;
  NameSpelling nameSpelling = NameSpelling::Exported;
  std::vector<CellEdit> cells;
  // The export's digest of the record the row was read from (batch/row_digest.h), when the
  // table has the column.
  std::optional<std::string_view> digest;
};

class EditSink {
 public:
  // The checks of a block of rows made ahead, on a thread of the reader's: check() for each row
  // of the block in input order, then row() with it for the same rows in the same order. Once
  // check() returns false it took no more rows; those come to row() without it, whole.
  class Ahead {
   public:
    virtual ~Ahead() = default;
    [[nodiscard]] virtual bool check(const RowEdit& row) = 0;
  };

  virtual ~EditSink() = default;
  // A new Ahead, for one block; callable on any thread while rows arrive.
  [[nodiscard]] virtual std::unique_ptr<Ahead> ahead() = 0;
  // The next row in input order. With ahead, the row's checks are taken from it, and only the
  // row's where, address and cell slots are read; without, the row is checked here.
  virtual void row(const RowEdit& row, Ahead* ahead) = 0;
  // Something of the input that names no edit it can take; the batch is refused.
  virtual void problem(const char* whereWord, std::int64_t whereNumber,
                       const std::string& message) = 0;
  // Records of a diff document that apply does not apply (added, removed, renamed).
  virtual void notApplied(const std::string& list, std::int64_t count) = 0;
};

// Reads every edit of in into sink, converted to UTF-8 as it is read from encoding, or from the
// encoding its byte order mark names. Throws InputError when the input is of no known form, is
// not well-formed CSV or JSON, or is no text of its encoding (a table, of UTF-8).
void readEdits(std::istream& in, EditSink& sink, TextEncoding encoding = TextEncoding::Utf8);

}  // namespace zelmora
