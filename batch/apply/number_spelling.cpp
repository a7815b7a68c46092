#include "batch/apply/number_spelling.h"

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

NumberSpelling numberSpelling(std::string_view text) {
  // Most cells are digits with one separator at most: one look at each byte tells them.
  bool plain = true;
  bool comma = false;
  int separators = 0;
  for (const char c : text) {
    if (c == ',') {
      comma = true;
      ++separators;
    } else if (c == '.') {
      ++separators;
    } else if (c == ' ' || c == '\'' || static_cast<unsigned char>(c) >= 0x80) {
      plain = false;
    }
  }
  if ((!plain || separators > 1) && grouping(text)) {
    return NumberSpelling::Grouped;
  }
  return comma ? NumberSpelling::Comma : NumberSpelling::Point;
}

TextStyle textStyleOf(NumberSpelling spelling) {
  return spelling == NumberSpelling::Comma ? TextStyle::Comma : TextStyle::Point;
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
