#include "batch/apply/rounding.h"

#include <array>
#include <bit>
#include <charconv>
#include <cmath>

#include "batch/bits_text.h"
#include "text/slot_names.h"
#include "text/value_text.h"

namespace zelmora {
namespace {

// More significant digits than a float's shortest text has, the zeros of its fixed form
// included (that form is taken only where it is no longer than the exponent form, 15 characters
// at most): a text with more is too far above the value to round it.
constexpr std::size_t kMostDigits = 24;
// An exponent beyond any float's, kept from overflowing: such a text rounds to 0 at most.
constexpr std::int64_t kMostExponent = 1'000'000;

// A decimal number as value = ±digits × 10^place: its significant digits, from the first
// nonzero one to the last one written (none for zero).
struct Decimal {
  bool negative = false;
  std::array<char, kMostDigits> digits{};
  std::size_t count = 0;
  std::int64_t place = 0;

  [[nodiscard]] std::string_view significant() const { return {digits.data(), count}; }
};

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// The digits of text from at on, as far as they go.
std::string_view digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end])) {
    ++end;
  }
  return text.substr(at, end - at);
}

// text read as value texts are, blanks around it allowed; none for any other text, and for one
// with more significant digits than kMostDigits.
std::optional<Decimal> readDecimal(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  Decimal decimal;
  std::size_t at = 0;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    decimal.negative = text[at++] == '-';
  }
  const std::string_view whole = digitsAt(text, at);
  at += whole.size();
  std::string_view fraction;
  if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
    fraction = digitsAt(text, ++at);
    at += fraction.size();
  }
  if (whole.empty() && fraction.empty()) {
    return std::nullopt;
  }
  std::int64_t exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      ++at;
    }
    const std::string_view digits = digitsAt(text, at);
    if (digits.empty()) {
      return std::nullopt;
    }
    at += digits.size();
    for (const char c : digits) {
      exponent = std::min(exponent * 10 + (c - '0'), kMostExponent);
    }
    exponent = negative ? -exponent : exponent;
  }
  if (at != text.size()) {
    return std::nullopt;
  }
  decimal.place = exponent - static_cast<std::int64_t>(fraction.size());
  for (const std::string_view part : {whole, fraction}) {
    for (const char c : part) {
      if (decimal.count == 0 && c == '0') {
        continue;
      }
      if (decimal.count == kMostDigits) {
        return std::nullopt;
      }
      decimal.digits[decimal.count++] = c;
    }
  }
  return decimal;
}

// digits + 1, in a number of one more digit at most.
std::string increment(std::string_view digits) {
  std::string sum(digits);
  for (auto c = sum.rbegin(); c != sum.rend(); ++c) {
    if (*c != '9') {
      ++*c;
      return sum;
    }
    *c = '0';
  }
  return "1" + sum;
}

// Whether given is old rounded to nearest at given's place; old has no trailing zeros.
bool isRoundingAt(const Decimal& old, const Decimal& given) {
  const std::string_view digits = old.significant();
  const std::int64_t leading = old.place + static_cast<std::int64_t>(digits.size()) - 1;
  // The digits of old at given's place and above, and the first one below.
  const std::int64_t kept = leading - given.place + 1;
  std::string_view down;
  bool up = false;
  bool tie = false;
  if (kept >= 0) {
    const auto at = static_cast<std::size_t>(kept);
    down = digits.substr(0, at);
    const char next = digits[at];
    tie = next == '5' && at + 1 == digits.size();
    up = next > '5' || (next == '5' && !tie);
  }
  const std::string_view rounded = given.significant();
  if (rounded.empty()) {
    return down.empty() && !up;
  }
  if (given.negative != old.negative) {
    return false;
  }
  return ((!up || tie) && rounded == down) || ((up || tie) && rounded == increment(down));
}

}  // namespace

bool roundsOnly(std::string_view text, float old) {
  if (!std::isfinite(old) || old == 0) {
    return false;
  }
  const std::optional<Decimal> given = readDecimal(text);
  std::optional<Decimal> shortest = readDecimal(shortestDecimal(old));
  if (!given || !shortest) {
    return false;
  }
  while (shortest->significant().back() == '0') {
    --shortest->count;
    ++shortest->place;
  }
  return given->place > shortest->place && isRoundingAt(*shortest, *given);
}

std::optional<std::string_view> roundingSpelling(const CellEdit& cell, std::uint32_t oldBits,
                                                 std::uint32_t newBits) {
  if (cell.add || (cell.bits && readBitsText(*cell.bits) == newBits)) {
    return std::nullopt;
  }
  const auto old = std::bit_cast<float>(oldBits);
  for (const std::optional<std::string_view>& spelling : {cell.text, cell.number}) {
    if (spelling && roundsOnly(*spelling, old)) {
      return spelling;
    }
  }
  return std::nullopt;
}

void RoundedList::add(const RowEdit& row, ValueBlockKind kind, int slot, float old,
                      const std::string* quoted) {
  ++m_count;
  if (m_shown.size() == kShown || quoted == nullptr) {
    return;
  }
  m_shown.push_back(std::string(row.whereWord) + " " + std::to_string(row.whereNumber) + ": " +
                    row.address + ": " + slotText(kind, slot) + ": " + *quoted +
                    " лишь округляет значение файла " + formatValue(old));
}

}  // namespace zelmora
