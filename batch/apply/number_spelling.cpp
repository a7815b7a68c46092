#include "batch/apply/number_spelling.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "batch/quoted_text.h"

namespace zelmora {
namespace {

struct GroupMark {
  std::string_view bytes;
  const char* name;
};

constexpr GroupMark kGroupMarks[] = {{" ", "пробел"},
                                     {"\xC2\xA0", "неразрывный пробел"},
                                     {"\xE2\x80\xAF", "узкий неразрывный пробел"},
                                     {"'", "апостроф"},
                                     {".", "точка"},
                                     {",", "запятая"}};

struct Grouping {
  const GroupMark* mark = nullptr;
  std::string ungrouped;
};

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

const GroupMark* markAt(std::string_view rest) {
  for (const GroupMark& mark : kGroupMarks) {
    if (rest.starts_with(mark.bytes)) {
      return &mark;
    }
  }
  return nullptr;
}

// The text as a sign, one to three digits, groups of a mark and three digits (one mark
// throughout), then perhaps a decimal separator that is not the mark and digits. A single group
// after a point or a comma, with nothing after it, is a decimal instead.
std::optional<Grouping> grouping(std::string_view text) {
  Grouping found;
  std::size_t at = 0;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    found.ungrouped += text[at++];
  }
  const std::size_t lead = at;
  while (at < text.size() && isDigit(text[at])) {
    ++at;
  }
  if (at == lead || at - lead > 3) {
    return std::nullopt;
  }
  found.ungrouped.append(text.substr(lead, at - lead));
  int groups = 0;
  while (at < text.size()) {
    const GroupMark* mark = markAt(text.substr(at));
    if (mark == nullptr || (found.mark != nullptr && mark != found.mark)) {
      break;
    }
    const std::size_t digits = at + mark->bytes.size();
    if (digits + 3 > text.size() || !isDigit(text[digits]) || !isDigit(text[digits + 1]) ||
        !isDigit(text[digits + 2]) || (digits + 3 < text.size() && isDigit(text[digits + 3]))) {
      break;
    }
    found.mark = mark;
    ++groups;
    found.ungrouped.append(text.substr(digits, 3));
    at = digits + 3;
  }
  if (found.mark == nullptr) {
    return std::nullopt;
  }
  bool decimals = false;
  if (at < text.size() && (text[at] == '.' || text[at] == ',') &&
      found.mark->bytes != text.substr(at, 1)) {
    decimals = true;
    found.ungrouped += text[at++];
    while (at < text.size() && isDigit(text[at])) {
      found.ungrouped += text[at++];
    }
  }
  const bool decimalMark = found.mark->bytes == "." || found.mark->bytes == ",";
  if (at != text.size() || (decimalMark && groups == 1 && !decimals)) {
    return std::nullopt;
  }
  return found;
}

}  // namespace

bool mayGroupDigits(std::string_view bytes) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  // Whether a byte of word is zero, as (word - 1) borrows into its high bit.
  const auto hasZero = [](std::uint64_t word) { return ((word - kOnes) & ~word & kHighs) != 0; };
  std::size_t at = 0;
  for (; at + 8 <= bytes.size(); at += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, 8);
    // Bytes 0x20 to 0x27, from the space to the apostrophe, are one test; the others among
    // them are in no value either.
    if ((word & kHighs) != 0 || hasZero((word & (kOnes * 0xF8)) ^ (kOnes * 0x20))) {
      return true;
    }
  }
  return std::any_of(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.end(), [](char c) {
    return (c & 0xF8) == 0x20 || static_cast<unsigned char>(c) >= 0x80;
  });
}

bool hasGroupedDigits(std::string_view text) {
  return grouping(text).has_value();
}

std::string groupedNumberProblem(std::string_view text) {
  const std::optional<Grouping> found = grouping(text);
  if (!found) {
    return quotedText(text) + " не является значением";
  }
  return quotedText(text) + " — число с разделителем тысяч (" + found->mark->name +
         "); значение пишется без него: " + quotedText(found->ungrouped);
}

}  // namespace zelmora
