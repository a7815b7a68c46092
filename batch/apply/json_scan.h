// A JSON text read without parsing it. Where its values end, so that a list's elements can be cut
// apart in input order and parsed elsewhere: only the texts in quotes (with their escapes) and
// the depth of the brackets are followed, and nothing is checked that a parser would refuse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace zelmora {

struct ValueEnd {
  enum class Kind {
    Ended,       // at: the "," "]" or "}" found, or the end of the bytes at the end of the input
    Incomplete,  // the bytes end first; more of the input tells
    LongString,  // at: the opening quote of a text longer than the longest string
    TooLong,     // at: where it was seen that the value reaches further than the longest value
  };
  Kind kind = Kind::Ended;
  std::size_t at = 0;
};

// Follows the quotes and brackets of bytes from a position outside any text in quotes, 64 bytes
// at a time, and resumes where it stopped when more bytes are there.
class JsonScan {
 public:
  JsonScan(std::size_t from, std::size_t longestString)
      : m_state{.at = from, .longestString = longestString} {}

  // Scans on, through the same bytes as before or more of them, for the first "]" or "}" that
  // closes no bracket opened since `from` and, with commas, for the first "," outside those
  // brackets as well. Incomplete when the bytes end first, unless atEnd: the end of the input
  // then ends the scan.
  [[nodiscard]] ValueEnd next(std::string_view bytes, bool atEnd, bool commas);
  // The bytes before this are scanned.
  [[nodiscard]] std::size_t at() const { return m_state.at; }

  // Where the scan stopped, for the loops that read the words.
  struct State {
    std::size_t at = 0;
    std::size_t longestString = 0;  // bytes between the quotes, escapes as written
    int depth = 0;                  // brackets open since `from`
    bool inString = false;
    bool escaped = false;  // the next byte is escaped
    std::size_t stringStart = 0;
  };

 private:
  State m_state;
};

struct ValueLimits {
  std::size_t longestString = 0;  // bytes between the quotes, escapes as written
  std::size_t longestValue = 0;   // bytes from `from` to the value's end
};

// The end of the value of bytes that starts at `from` (blanks before and after it belong to it):
// the first "," "]" or "}" there outside quotes and outside brackets opened after `from`. With
// atEnd the end of bytes is the end of the input, which ends the value too.
[[nodiscard]] ValueEnd findValueEnd(std::string_view bytes, std::size_t from, bool atEnd,
                                    const ValueLimits& limits);

// The end of the text in quotes whose opening quote is bytes[from]: just past its closing quote,
// or the end of bytes at the end of the input.
[[nodiscard]] ValueEnd findStringEnd(std::string_view bytes, std::size_t from, bool atEnd,
                                     std::size_t longestString);

}  // namespace zelmora
