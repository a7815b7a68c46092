// The texts of values: shown with the decimal comma in the value boxes, read back from them on
// a save, and the lenient reading of the coordinate-search boxes with the decimal point.
// None of these depends on the process locale, C or C++.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zelmora {

// The shortest decimal text that reads back to the same float, with "," as the decimal
// separator, a leading "-" for every negative value (-0 included) and "e" before an exponent
// where that form is shorter ("1e+10", "1,5e-45"). Never contains ".". The rest is spelled out:
// "Inf", "-Inf"; "NaN" and "-NaN" for the quiet NaN 0x7fc00000 and 0xffc00000; any other NaN
// is "NaN(0x<its 23 fraction bits in lowercase hex>)", "-" first if its sign bit is set, so
// 0x7f800001 is "NaN(0x1)" and 0xffc00001 is "-NaN(0x400001)".
// For every one of the 2^32 bit patterns, parseValue(normalizeDecimal(formatValue(x))) has
// the bits of x.
[[nodiscard]] std::string formatValue(float value);

// The same shortest text with "." as the decimal separator, as data files and JSON spell
// numbers: "0.25", "-0", "1e+10". NaNs and infinities are spelled as formatValue spells them.
[[nodiscard]] std::string shortestDecimal(float value);
// The same text appended to out, without a string of its own: a table has millions of them.
void appendShortestDecimal(std::string& out, float value);

// The text with every "." (U+002E, no other dot) replaced by ","; nothing else changes, and
// the length stays. Works on UTF-8 byte by byte, which is exact because byte 0x2E occurs only
// as U+002E.
[[nodiscard]] std::string normalizeDecimal(std::string_view text);

// The float of a value-box text, rounded to nearest (ties to even). Accepted, between optional
// blanks (space, tab, CR, LF, VT, FF): an optional "+" or "-", then digits with at most one ","
// among them, before or after them ("1," and ",5" too), then optionally "e" or "E", an optional
// sign and digits; or Inf, Infinity, NaN, NaN(0x<hex>) as formatValue writes them, in any
// letter case, with the same optional sign. nullopt for anything else: an empty text, letters,
// a lone sign or comma, a second comma, ".", digit grouping, "−" (U+2212), a NaN fraction of 0
// or above 0x7fffff, and a number out of the float range: one that rounds to infinity (from
// the midpoint between FLT_MAX and 2^128 up) or a nonzero one that rounds to 0 (up to half
// the smallest denormal, 2^-150).
[[nodiscard]] std::optional<float> parseValue(std::string_view text);

// The float of a value text typed with either "," or "." as its decimal separator, as a save
// reads a value box: parseValue(normalizeDecimal(text)), so "1.5" and "1,5" are 1.5 and "1.5,5"
// is nullopt.
[[nodiscard]] std::optional<float> parseEitherDecimal(std::string_view text);

// Whether parseEitherDecimal refuses text only for the float range: a number by its rules that
// rounds to infinity, or a nonzero one that rounds to 0.
[[nodiscard]] bool isBeyondFloatRange(std::string_view text);

// The number at the start of a search-box text: leading blanks skipped, then an optional "+"
// or "-" and digits with at most one "." among them; reading stops at the first character that
// cannot continue the number, so "12abc" is 12, "2,5" is 2, "1e5" is 1 and "0x10" is 0.
// A text without a leading number gives 0; one beyond the double range gives an infinity of its
// sign; one too small to tell from 0 gives 0 of its sign.
[[nodiscard]] double leadingNumber(std::string_view text);

// How many bytes at the start of text leadingNumber reads: the blanks, the sign, the digits and
// their point; 0 when the text has no leading number.
[[nodiscard]] std::size_t leadingNumberLength(std::string_view text);

}  // namespace zelmora
