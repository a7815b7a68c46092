// The encodings apply reads its edits in: UTF-8, which every reader takes, and those a
// spreadsheet saves a table in, converted to UTF-8 as they are read (by the C library's iconv).
#pragma once

#include <iconv.h>

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <streambuf>
#include <string_view>
#include <vector>

namespace zelmora {

enum class TextEncoding { Utf8, Utf16Le, Utf16Be, Cp1251 };

// The names --encoding takes, for messages: "utf-8, utf-16 или cp1251".
inline constexpr const char* kEncodingNames = "utf-8, utf-16 или cp1251";
// The encoding a name of kEncodingNames gives, in any letter case ("windows-1251" too, and
// "utf-16" as little-endian, as spreadsheets write it); nullopt for any other.
[[nodiscard]] std::optional<TextEncoding> encodingNamed(std::string_view name);
// The encoding's name as messages give it: "UTF-16", "cp1251".
[[nodiscard]] const char* encodingName(TextEncoding encoding);

// A stream of another encoding read as UTF-8, converted a chunk at a time as it is read, so
// that the source is never held whole. Reading it throws InputError, with the line of the
// source (its record, unless a quoted cell holds a line end), at bytes that are no character of the
// encoding or at a character cut by the end of the source; set std::ios::badbit in the exceptions()
// of the stream reading it for that throw to reach its reader.
class Utf8Conversion : public std::streambuf {
 public:
  // Throws InputError when the system cannot convert from encoding.
  Utf8Conversion(std::istream& source, TextEncoding encoding);
  ~Utf8Conversion() override;
  Utf8Conversion(const Utf8Conversion&) = delete;
  Utf8Conversion& operator=(const Utf8Conversion&) = delete;

 protected:
  int_type underflow() override;

 private:
  // Reads more of the source after the bytes not yet converted; false at its end.
  bool readSource();
  // Throws InputError: the line of the source that the first producedBefore bytes of m_out
  // leave it in is `what` the encoding.
  [[noreturn]] void refuse(const char* what, std::size_t producedBefore);
  // The lines that converted ends, after what was converted before it.
  [[nodiscard]] std::int64_t newLineEnds(std::string_view converted) const;

  std::istream& m_source;
  TextEncoding m_encoding;
  iconv_t m_conversion;
  std::vector<char> m_in;  // source bytes read, m_inStart.. not yet converted
  std::size_t m_inStart = 0;
  std::vector<char> m_out;  // the converted bytes being read
  bool m_sourceEnded = false;
  std::int64_t m_lineEnds = 0;  // in what was converted before m_out
  bool m_endedWithCr = false;   // and whether its last byte was a CR
};

}  // namespace zelmora
