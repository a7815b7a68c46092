/*
 * Turns a byte stream in a chosen encoding into UTF-8 behind the std::streambuf interface. When
 * the reader has used up m_out, underflow counts the lines in it, tops up m_in through readSource
 * and lets iconv fill m_out again. Bytes iconv could not yet use stay in m_in from m_inStart on,
 * so a character may span two chunks. The running line count exists for refuse, which names the
 * line where conversion stopped.
 */
#include "batch/apply/text_encoding.h"

#include <algorithm>
#include <cerrno>
#include <string>

#include "batch/input_error.h"

namespace zelmora {
namespace {

// The source is read in chunks of this many bytes; a chunk of UTF-16 or of code page 1251
// takes at most three times as many in UTF-8.
constexpr std::size_t kSourceChunk = 1 << 16;
constexpr std::size_t kConvertedChunk = 3 * kSourceChunk;

// The byte order is named outright, so iconv does not choose one by itself from a byte order mark.
const char* iconvName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      break;
    case TextEncoding::Utf16Le:
      return "UTF-16LE";
    case TextEncoding::Utf16Be:
      return "UTF-16BE";
    case TextEncoding::Cp1251:
      return "CP1251";
  }
  return "UTF-8";
}

// Changes ASCII letters only, so the result does not depend on the locale.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Line feeds, and carriage returns not followed by one, in bytes: the lines they end.
std::int64_t lineEnds(std::string_view bytes) {
  // "a\r\nb\rc\n" gives 3: two line feeds and one lone CR. A CR that is last in bytes counts at
  // once, though its LF may still come; newLineEnds corrects that.
  std::int64_t count = std::count(bytes.begin(), bytes.end(), '\n');
  for (std::size_t at = bytes.find('\r'); at != std::string_view::npos;
       at = bytes.find('\r', at + 1)) {
    if (at + 1 == bytes.size() || bytes[at + 1] != '\n') {
      ++count;
    }
  }
  return count;
}

}  // namespace

std::optional<TextEncoding> encodingNamed(std::string_view name) {
  std::string lowered(name);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
  if (lowered == "utf-8" || lowered == "utf8") {
    return TextEncoding::Utf8;
  }
  if (lowered == "utf-16" || lowered == "utf16" || lowered == "utf-16le") {
    return TextEncoding::Utf16Le;
  }
  if (lowered == "utf-16be") {
    return TextEncoding::Utf16Be;
  }
  if (lowered == "cp1251" || lowered == "windows-1251") {
    return TextEncoding::Cp1251;
  }
  return std::nullopt;
}

const char* encodingName(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8:
      break;
    case TextEncoding::Utf16Le:
    case TextEncoding::Utf16Be:
      return "UTF-16";
    case TextEncoding::Cp1251:
      return "cp1251";
  }
  return "UTF-8";
}

Utf8Conversion::Utf8Conversion(std::istream& source, TextEncoding encoding)
    : m_source(source),
      m_encoding(encoding),
      m_conversion(iconv_open("UTF-8", iconvName(encoding))),
      m_out(kConvertedChunk) {
  // iconv_open reports failure as -1, not as null. Throwing from the constructor also means the
  // destructor does not run, so iconv_close never gets this value.
  if (m_conversion == reinterpret_cast<iconv_t>(-1)) {
    throw InputError(std::string("правки в ") + encodingName(encoding) +
                     " не прочесть: система не переводит эту кодировку в UTF-8");
  }
  m_in.reserve(kSourceChunk * 2);
  // An empty get area makes the first read call underflow.
  setg(m_out.data(), m_out.data(), m_out.data());
}

Utf8Conversion::~Utf8Conversion() {
  iconv_close(m_conversion);
}

bool Utf8Conversion::readSource() {
  if (m_sourceEnded) {
    return false;
  }
  // Drops what is converted and moves the unfinished tail to the front, so the new bytes join it:
  // 1 byte kept and a full chunk make 65537.
  m_in.erase(m_in.begin(), m_in.begin() + static_cast<std::ptrdiff_t>(m_inStart));
  m_inStart = 0;
  const std::size_t kept = m_in.size();
  m_in.resize(kept + kSourceChunk);
  m_source.read(m_in.data() + kept, static_cast<std::streamsize>(kSourceChunk));
  const auto got = static_cast<std::size_t>(m_source.gcount());
  m_in.resize(kept + got);
  // A source that ends exactly at a chunk's end is noticed only by the next call, which gets 0
  // bytes and returns false.
  m_sourceEnded = got < kSourceChunk;
  return got > 0;
}

void Utf8Conversion::refuse(const char* what, std::size_t producedBefore) {
  const std::int64_t line =
      m_lineEnds + newLineEnds(std::string_view(m_out.data(), producedBefore)) + 1;
  throw InputError("строка " + std::to_string(line) + " правок " + what + " " +
                   encodingName(m_encoding));
}

std::int64_t Utf8Conversion::newLineEnds(std::string_view converted) const {
  // A CR that ended the text before and the LF that begins this one end one line.
  const bool split = m_endedWithCr && !converted.empty() && converted.front() == '\n';
  // For "a\r" followed by "\nb" the first text counts 1 and the second 1 - 1 = 0, so the pair is
  // one line end.
  return lineEnds(converted) - (split ? 1 : 0);
}

Utf8Conversion::int_type Utf8Conversion::underflow() {
  if (gptr() < egptr()) {
    return traits_type::to_int_type(*gptr());
  }
  const std::string_view taken(eback(), static_cast<std::size_t>(egptr() - eback()));
  // Counted now, before iconv overwrites m_out, and before m_endedWithCr changes, because
  // newLineEnds needs its value from the previous text.
  m_lineEnds += newLineEnds(taken);
  m_endedWithCr = taken.empty() ? m_endedWithCr : taken.back() == '\r';
  while (true) {
    if (m_inStart == m_in.size() && !readSource()) {
      return traits_type::eof();
    }
    char* in = m_in.data() + m_inStart;
    std::size_t inLeft = m_in.size() - m_inStart;
    char* out = m_out.data();
    std::size_t outLeft = m_out.size();
    const std::size_t result = iconv(m_conversion, &in, &inLeft, &out, &outLeft);
    const int failure = result == static_cast<std::size_t>(-1) ? errno : 0;
    // iconv has moved in past what it converted. If it stopped because m_out was full, the rest
    // waits here for the next call, so that case needs no handling of its own.
    m_inStart = m_in.size() - inLeft;
    const auto produced = static_cast<std::size_t>(out - m_out.data());
    // Text converted ahead of the bad bytes is not handed out; it only serves to find the line.
    if (failure == EILSEQ) {
      refuse("не читается как", produced);
    }
    if (failure == EINVAL && m_sourceEnded) {
      refuse("обрывается посреди знака", produced);
    }
    // A cut character after good text is no error yet: the text goes out first, and the next call
    // takes up the tail.
    if (produced > 0) {
      setg(m_out.data(), m_out.data(), out);
      return traits_type::to_int_type(m_out.front());
    }
    // The bytes left begin a character the next chunk of the source ends.
    if (failure == EINVAL && !readSource()) {
      // Reached when the last chunk was full, so that m_sourceEnded was still false at the test
      // above.
      refuse("обрывается посреди знака", produced);
    }
  }
}

}  // namespace zelmora
