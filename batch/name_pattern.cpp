/*
 * Compiles a glob once into tokens and matches whole names against them, with pattern and name
 * both folded to small letters first so that plain comparison ignores case. The constructor
 * decodes UTF-8 and fills m_tokens, with the sets' ranges side by side in m_classes. Matching only
 * reads these two, so one pattern can serve several threads. UTF-8 names are decoded as they come,
 * while raw name bytes go through a 256-entry table; both end in matchesFolded.
 */
#include "batch/name_pattern.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "model/display_name.h"

namespace zelmora {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at text[at], moving at past it; an invalid sequence is one U+FFFD per byte.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
  // at is already past the lead byte here and moves further only on success, so after a failure
  // the next call starts at the byte behind the lead.
  const auto lead = static_cast<unsigned char>(text[at++]);
  if (lead < 0x80) {
    return lead;
  }
  int more = 0;
  char32_t code = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    more = 1;
    code = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    more = 2;
    code = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    more = 3;
    code = lead & 0x07u;
  } else {
    return kReplacement;
  }
  std::size_t next = at;
  for (int i = 0; i < more; ++i, ++next) {
    if (next >= text.size() || (static_cast<unsigned char>(text[next]) & 0xC0u) != 0x80u) {
      return kReplacement;
    }
    code = (code << 6) | (static_cast<unsigned char>(text[next]) & 0x3Fu);
  }
  // The lead byte ranges already exclude two-byte overlong forms. E0 80 80 passes the loop with
  // code 0, below 0x800, and is refused here.
  const bool overlong = (more == 2 && code < 0x800) || (more == 3 && code < 0x10000);
  if (overlong || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    return kReplacement;
  }
  at = next;
  return code;
}

// Every byte of code page 1251 as the lists show it, folded, made once from displayName.
const std::array<char32_t, 256>& foldedBytes() {
  // Initialisation of a local static is thread-safe, so the helpers of matchNames may make the
  // first call together.
  static const std::array<char32_t, 256> table = [] {
    std::array<char32_t, 256> made{};
    // Entry 0 stays zero and is not looked up: matchesNameBytes ends the name at its first zero
    // byte.
    for (std::size_t byte = 1; byte < made.size(); ++byte) {
      const std::string text = displayName(std::string(1, static_cast<char>(byte)));
      std::size_t at = 0;
      made[byte] = foldLetterCase(nextCodePoint(text, at));
    }
    return made;
  }();
  return table;
}

// Names up to this many characters are matched without an allocation.
constexpr std::size_t kShortName = 256;

}  // namespace

char32_t foldLetterCase(char32_t c) {
  // 0xD7 is the multiplication sign, which has no small form.
  if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
      (c >= 0x0410 && c <= 0x042F)) {
    return c + 0x20;
  }
  // These capitals lie 0x50 below their small letters: 0x0401 becomes 0x0451.
  if (c >= 0x0400 && c <= 0x040F) {
    return c + 0x50;
  }
  // Ґ, the one Cyrillic capital of code page 1251 outside U+0400..U+042F.
  if (c == 0x0490) {
    return 0x0491;
  }
  return c;
}

NamePattern::NamePattern(std::string_view pattern) {
  std::vector<char32_t> chars;
  for (std::size_t at = 0; at < pattern.size();) {
    chars.push_back(nextCodePoint(pattern, at));
  }
  for (std::size_t i = 0; i < chars.size(); ++i) {
    const char32_t c = chars[i];
    if (c == U'*') {
      // A run of stars matches as one.
      if (m_tokens.empty() || m_tokens.back().kind != Token::Kind::Star) {
        m_tokens.push_back({.kind = Token::Kind::Star});
      }
      continue;
    }
    if (c == U'?') {
      m_tokens.push_back({.kind = Token::Kind::Any});
      continue;
    }
    // A backslash that ends the pattern fails this test and becomes a literal.
    if (c == U'\\' && i + 1 < chars.size()) {
      m_tokens.push_back({.literal = foldLetterCase(chars[++i])});
      continue;
    }
    if (c == U'[') {
      std::size_t j = i + 1;
      const bool negated = j < chars.size() && (chars[j] == U'!' || chars[j] == U'^');
      if (negated) {
        ++j;
      }
      const std::size_t setStart = j;
      std::vector<char32_t> pairs;
      // A ] right at setStart is a member, so []a] holds ] and a.
      for (; j < chars.size() && (chars[j] != U']' || j == setStart); ++j) {
        char32_t low = chars[j];
        if (low == U'\\' && j + 1 < chars.size()) {
          low = chars[++j];
        }
        char32_t high = low;
        // A dash makes a range only with an end before the ], so [a-] holds a and the dash.
        if (j + 2 < chars.size() && chars[j + 1] == U'-' && chars[j + 2] != U']') {
          j += 2;
          high = chars[j];
          if (high == U'\\' && j + 1 < chars.size()) {
            high = chars[++j];
          }
        }
        pairs.push_back(foldLetterCase(low));
        pairs.push_back(foldLetterCase(high));
      }
      // Without a closing ] nothing has been stored and i has not moved: the [ becomes a literal
      // below and what follows it is parsed afresh.
      if (j < chars.size()) {
        m_tokens.push_back({.kind = Token::Kind::Set,
                            .negated = negated,
                            .first = static_cast<std::uint32_t>(m_classes.size() / 2),
                            .pairs = static_cast<std::uint32_t>(pairs.size() / 2)});
        m_classes.insert(m_classes.end(), pairs.begin(), pairs.end());
        i = j;
        continue;
      }
    }
    m_tokens.push_back({.literal = foldLetterCase(c)});
  }
}

bool NamePattern::matches(std::string_view name) const {
  std::vector<char32_t> folded;
  folded.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    folded.push_back(foldLetterCase(nextCodePoint(name, at)));
  }
  return matchesFolded(folded);
}

bool NamePattern::matchesNameBytes(std::string_view nameBytes) const {
  const std::array<char32_t, 256>& table = foldedBytes();
  // find gives npos when there is no zero byte, which min turns into the full size.
  const std::size_t end = std::min(nameBytes.find('\0'), nameBytes.size());
  // Left uninitialised: exactly the first end entries are filled before matchesFolded reads them.
  std::array<char32_t, kShortName> shortName;
  std::vector<char32_t> longName;
  std::span<char32_t> folded;
  if (end <= kShortName) {
    folded = std::span(shortName).first(end);
  } else {
    longName.resize(end);
    folded = longName;
  }
  for (std::size_t i = 0; i < end; ++i) {
    folded[i] = table[static_cast<unsigned char>(nameBytes[i])];
  }
  return matchesFolded(folded);
}

bool NamePattern::matchesFolded(std::span<const char32_t> name) const {
  const auto matchesOne = [&](const Token& token, char32_t c) {
    switch (token.kind) {
      case Token::Kind::Literal:
        return token.literal == c;
      case Token::Kind::Any:
        return true;
      case Token::Kind::Set:
        break;
      case Token::Kind::Star:
        return false;
    }
    bool in = false;
    for (std::uint32_t pair = token.first; pair < token.first + token.pairs && !in; ++pair) {
      in = c >= m_classes[2 * pair] && c <= m_classes[2 * pair + 1];
    }
    return in != token.negated;
  };
  // Each star is tried at every later start before the match gives up: one backtracking point,
  // as a later star always covers what an earlier one could, so the time stays that of the
  // name's length times the pattern's.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t afterStar = kNone;
  std::size_t starStart = 0;
  while (n < name.size()) {
    if (p < m_tokens.size() && m_tokens[p].kind == Token::Kind::Star) {
      afterStar = ++p;
      starStart = n;
    } else if (p < m_tokens.size() && matchesOne(m_tokens[p], name[n])) {
      ++p;
      ++n;
    } else if (afterStar != kNone) {
      // Lets the last star take one more character and retries what follows it. For *ab on aab, b
      // fails against the second a, so p returns to 1 and n to 1, and ab then matches to the end.
      p = afterStar;
      n = ++starStart;
    } else {
      return false;
    }
  }
  // Stars left over match nothing, so ab* accepts ab; any other token left means the name was too
  // short.
  while (p < m_tokens.size() && m_tokens[p].kind == Token::Kind::Star) {
    ++p;
  }
  return p == m_tokens.size();
}

}  // namespace zelmora
