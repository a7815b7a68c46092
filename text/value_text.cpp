/*
 * Converts floats to the text of the value boxes and back, and reads the number at the start of a
 * search text. The value boxes use a decimal comma, while to_chars and from_chars work with a
 * point whatever the locale, so the separator is swapped around those calls. Infinities and NaNs
 * take a separate path that works on the bits, so formatValue and parseValue agree on the sign and
 * fraction of a NaN. The search-box functions share one scan and accept only a point.
 */
#include "text/value_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <system_error>

namespace zelmora {
namespace {

constexpr std::uint32_t kSignBit = 0x8000'0000;
constexpr std::uint32_t kExponentBits = 0x7f80'0000;
constexpr std::uint32_t kFractionBits = 0x007f'ffff;
// The highest fraction bit alone, the usual quiet NaN. It is written as plain "NaN" and read back
// from it, so formatValue and nanFraction have to use the same constant.
constexpr std::uint32_t kDefaultNanFraction = 0x0040'0000;

[[nodiscard]] bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

[[nodiscard]] bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

[[nodiscard]] std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

// Drops a leading "+" or "-"; true if it was "-".
[[nodiscard]] bool takeSign(std::string_view& text) {
  // At most one sign is taken: "--5" leaves "-5", which parseValue then refuses.
  if (text.empty() || (text.front() != '+' && text.front() != '-')) {
    return false;
  }
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

[[nodiscard]] bool startsWithIgnoringCase(std::string_view text, std::string_view lowerWord) {
  // The size test comes first because std::equal reads as many characters of text as lowerWord
  // has. Only text is folded, so lowerWord has to be in lower case.
  return text.size() >= lowerWord.size() &&
         std::equal(lowerWord.begin(), lowerWord.end(), text.begin(), [](char word, char c) {
           return word == (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
         });
}

// The fraction bits named by what follows "NaN": nothing, or "(0x<hex>)" with a nonzero
// fraction that fits its 23 bits.
[[nodiscard]] std::optional<std::uint32_t> nanFraction(std::string_view rest) {
  if (rest.empty()) {
    return kDefaultNanFraction;
  }
  if (!startsWithIgnoringCase(rest, "(0x") || rest.back() != ')') {
    return std::nullopt;
  }
  // The checks above guarantee at least "(0x)", so size() - 4 cannot wrap. "(0x1f)" has 6
  // characters and yields the 2 at index 3.
  const std::string_view hex = rest.substr(3, rest.size() - 4);
  std::uint32_t fraction = 0;
  const auto [end, error] = std::from_chars(hex.data(), hex.data() + hex.size(), fraction, 16);
  // A fraction of 0 is refused because those bits would mean infinity. The end test refuses
  // trailing characters such as "(0x1g)".
  if (hex.empty() || error != std::errc{} || end != hex.data() + hex.size() || fraction == 0 ||
      fraction > kFractionBits) {
    return std::nullopt;
  }
  return fraction;
}

[[nodiscard]] std::optional<float> parseSpecial(std::string_view word, bool negative) {
  const std::uint32_t sign = negative ? kSignBit : 0;
  // The exact lengths keep "info" from passing as "inf".
  if (word.size() == 3 && startsWithIgnoringCase(word, "inf")) {
    return std::bit_cast<float>(sign | kExponentBits);
  }
  if (word.size() == 8 && startsWithIgnoringCase(word, "infinity")) {
    return std::bit_cast<float>(sign | kExponentBits);
  }
  if (!startsWithIgnoringCase(word, "nan")) {
    return std::nullopt;
  }
  const std::optional<std::uint32_t> fraction = nanFraction(word.substr(3));
  if (!fraction) {
    return std::nullopt;
  }
  // "NaN(0x1)" becomes 0x7f800001, and with a minus 0xff800001.
  return std::bit_cast<float>(sign | kExponentBits | *fraction);
}

}  // namespace

std::string formatValue(float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  // The sign is read from its bit because a comparison with 0 cannot tell the sign of a NaN.
  std::string text = (bits & kSignBit) != 0 ? "-" : "";
  if ((bits & kExponentBits) == kExponentBits) {
    const std::uint32_t fraction = bits & kFractionBits;
    if (fraction == 0) {
      return text + "Inf";
    }
    if (fraction == kDefaultNanFraction) {
      return text + "NaN";
    }
    // 23 bits need at most 6 hex digits, so 8 characters are enough.
    std::array<char, 8> hex{};
    const auto hexEnd = std::to_chars(hex.data(), hex.data() + hex.size(), fraction, 16).ptr;
    return text + "NaN(0x" + std::string(hex.data(), hexEnd) + ")";
  }
  // This replaces the sign set above, since to_chars writes its own, for -0 as well. 0.5 becomes
  // "0.5" and then "0,5".
  text = shortestDecimal(value);
  std::replace(text.begin(), text.end(), '.', ',');
  return text;
}

std::string shortestDecimal(float value) {
  std::string text;
  appendShortestDecimal(text, value);
  return text;
}

void appendShortestDecimal(std::string& out, float value) {
  // formatValue handles these values without calling back here, so the two functions cannot
  // recurse endlessly.
  if (!std::isfinite(value)) {
    out += formatValue(value);
    return;
  }
  // Room for the longest shortest form, "-1.17549435e-38", with margin.
  std::array<char, 32> digits;
  // Without a precision, to_chars writes the shortest text that reads back as the same float.
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  out.append(digits.data(), end);
}

std::string normalizeDecimal(std::string_view text) {
  std::string result(text);
  std::replace(result.begin(), result.end(), '.', ',');
  return result;
}

namespace {

// The number of a value-box text of digits (not a special spelling) into value, as from_chars
// reads it: result_out_of_range for one that rounds to infinity, or to 0 from nonzero digits;
// invalid_argument for a text that is no such number.
std::errc readDigits(std::string_view body, float& value) {
  // from_chars would take "." as the separator; only "," is one here.
  if (body.find('.') != std::string_view::npos) {
    return std::errc::invalid_argument;
  }
  std::string number(body);
  std::replace(number.begin(), number.end(), ',', '.');
  const char* const numberEnd = number.data() + number.size();
  const auto [end, error] = std::from_chars(number.data(), numberEnd, value);
  // Leftover characters outweigh a range error: "1e99x" is invalid, while "1e99" is out of range.
  return end != numberEnd ? std::errc::invalid_argument : error;
}

}  // namespace

std::optional<float> parseValue(std::string_view text) {
  std::string_view body = trimBlanks(text);
  const bool negative = takeSign(body);
  if (body.empty()) {
    return std::nullopt;
  }
  // from_chars would accept its own spellings of infinity and NaN, so anything that does not begin
  // like a number goes to parseSpecial instead.
  if (!isDigit(body.front()) && body.front() != ',') {
    return parseSpecial(body, negative);
  }
  float value = 0;
  // A number out of range gives none, just like a malformed text; isBeyondFloatRange tells the two
  // apart.
  if (readDigits(body, value) != std::errc{}) {
    return std::nullopt;
  }
  // Negating after the read keeps the sign of zero: "-0" gives -0.
  return negative ? -value : value;
}

std::optional<float> parseEitherDecimal(std::string_view text) {
  // "1.5" and "1,5" both give 1.5 here, while parseValue alone refuses the first.
  return parseValue(normalizeDecimal(text));
}

bool isBeyondFloatRange(std::string_view text) {
  // Kept in a named string because body is a view into it.
  const std::string normalized = normalizeDecimal(text);
  std::string_view body = trimBlanks(normalized);
  static_cast<void>(takeSign(body));
  float value = 0;
  // True at both ends of the range, for "1e39" as well as "1e-60", and false for "Inf", which is
  // no number of digits.
  return !body.empty() && (isDigit(body.front()) || body.front() == ',') &&
         readDigits(body, value) == std::errc::result_out_of_range;
}

namespace {

// The number at the start of a search-box text as leadingNumber reads it: where its digits (and
// point) lie in text, and its sign.
struct LeadingNumber {
  std::size_t digitsAt = 0;
  std::size_t digitsLength = 0;
  bool negative = false;
  bool seenDigit = false;
  // Tells an overflow from an underflow when the conversion reports only that the value is out of
  // range.
  bool wholePartNonzero = false;
};

LeadingNumber scanLeadingNumber(std::string_view text) {
  LeadingNumber number;
  std::size_t position = 0;
  while (position < text.size() && isBlank(text[position])) {
    ++position;
  }
  std::string_view rest = text.substr(position);
  number.negative = takeSign(rest);
  // Counts the blanks and the sign dropped so far: for "  -1.5abc" it is 3, and the loop then
  // finds a length of 3.
  number.digitsAt = text.size() - rest.size();
  bool seenPoint = false;
  std::size_t& length = number.digitsLength;
  for (; length < rest.size(); ++length) {
    const char c = rest[length];
    if (isDigit(c)) {
      number.seenDigit = true;
      number.wholePartNonzero = number.wholePartNonzero || (!seenPoint && c != '0');
    } else if (c == '.' && !seenPoint) {
      seenPoint = true;
    } else {
      // A second point, a comma or an exponent ends the number, so "1e5" reads as 1 and "0,5" as
      // 0.
      break;
    }
  }
  return number;
}

}  // namespace

double leadingNumber(std::string_view text) {
  const LeadingNumber number = scanLeadingNumber(text);
  // A lone sign or point counts as no number and gives plain 0, without the sign.
  if (!number.seenDigit) {
    return 0.0;
  }
  const char* digits = text.data() + number.digitsAt;
  double value = 0;
  const auto error = std::from_chars(digits, digits + number.digitsLength, value).ec;
  // from_chars leaves value untouched in this case, so the result has to be set here.
  if (error == std::errc::result_out_of_range) {
    // Without an exponent, a nonzero whole part can only overflow; otherwise it underflowed.
    value = number.wholePartNonzero ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return number.negative ? -value : value;
}

std::size_t leadingNumberLength(std::string_view text) {
  const LeadingNumber number = scanLeadingNumber(text);
  // The length runs from the start of text, blanks and sign included: 6 for "  -1.5abc". Without a
  // digit it is 0, even if blanks or a sign were passed.
  return number.seenDigit ? number.digitsAt + number.digitsLength : 0;
}

}  // namespace zelmora
