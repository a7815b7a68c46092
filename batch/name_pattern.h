// The rule that picks records by name: a shell glob over the name as the lists show it, in any
// letter case of Latin and Cyrillic. The Python module's match and the command line's --name
// take it from here.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zelmora {

// A pattern of `*` (any run of characters, none included), `?` (one character), `[...]` (one
// of a set: single characters and ranges `a-z`, negated by a leading `!` or `^`, `]` first is
// itself) and `\` (the next character as itself); every other character stands for itself. A
// `[` without its `]` is itself. The whole name must match, not a part of it.
class NamePattern {
 public:
  // pattern is UTF-8; an invalid sequence stands for U+FFFD, as in the names.
  explicit NamePattern(std::string_view pattern);

  // Whether the name, UTF-8 as displayName makes it, matches.
  [[nodiscard]] bool matches(std::string_view name) const;
  // Whether the record's name bytes (code page 1251) match as displayName(nameBytes) would.
  [[nodiscard]] bool matchesNameBytes(std::string_view nameBytes) const;

 private:
  struct Token {
    enum class Kind : std::uint8_t { Literal, Any, Star, Set };
    Kind kind = Kind::Literal;
    bool negated = false;
    char32_t literal = 0;     // folded
    std::uint32_t first = 0;  // the set's pairs in m_classes
    std::uint32_t pairs = 0;
  };

  [[nodiscard]] bool matchesFolded(std::span<const char32_t> name) const;

  std::vector<Token> m_tokens;
  std::vector<char32_t> m_classes;  // the sets' characters and range ends, folded, in pairs
};

// The letter in one case: Latin and Cyrillic capitals as their small letters, others as given.
[[nodiscard]] char32_t foldLetterCase(char32_t c);

}  // namespace zelmora
