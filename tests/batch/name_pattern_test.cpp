// The name rule: globs over the name as the lists show it, in any case of Latin and Cyrillic,
// on UTF-8 names and on the records' own code page 1251 bytes alike.
#include "batch/name_pattern.h"

#include <gtest/gtest.h>

#include <string>

#include "model/display_name.h"

namespace zelmora::test {
namespace {

struct Case {
  const char* pattern;
  std::string nameBytes;  // code page 1251, as a record holds it
  bool matches;
};

// "Дерево" and "ДЕРЕВО", "Ёлка" in code page 1251.
const std::string kTree = "\xc4\xe5\xf0\xe5\xe2\xee";
const std::string kTreeCapitals = "\xc4\xc5\xd0\xc5\xc2\xce";
const std::string kFir = "\xa8\xeb\xea\xe0";

const Case kCases[] = {
    {"*tree*", "big tree 2", true},
    {"*tree*", "BIG TREE", true},
    {"*TrEe*", "oak", false},
    {"tree", "big tree", false},  // the whole name, not a part of it
    {"*", "", true},
    {"", "", true},
    {"", "a", false},
    {"?", "", false},
    {"a?c", "abc", true},
    {"a?c", "ac", false},
    {"*дерево*", "big " + kTree, true},
    {"ДЕРЕВО", kTree, true},
    {"дерево", kTreeCapitals, true},
    {"ёлка", kFir, true},
    {"[а-я]*", kTreeCapitals, true},
    {"[!а-я]*", kTreeCapitals, false},
    {"[^a-z]*", "Tree", false},
    {"obj[0-9]", "obj7", true},
    {"obj[0-9]", "objx", false},
    {"[]x]", "]", true},
    {"[a-]", "-", true},
    {"[abc", "[abc", true},  // no closing bracket: the bracket is itself
    {"\\*", "*", true},
    {"\\*", "a", false},
    {"a\\?", "a?", true},
    {"*a*b*c*", "xxaxxbxxcxx", true},
    {"*a*b*c*", "xxaxxcxxbxx", false},
    {"**x", "x", true},
    {"*", std::string("ab\0cd", 5), true},
    {"ab", std::string("ab\0cd", 5), true},  // the name ends at its first zero byte
    {"ab*d", std::string("ab\0cd", 5), false},
    {"?", "\x98", true},  // the undefined byte is one character, U+FFFD
};

TEST(NamePattern, MatchesNameBytesAndTheirDisplayedText) {
  for (const Case& c : kCases) {
    const NamePattern pattern(c.pattern);
    EXPECT_EQ(pattern.matchesNameBytes(c.nameBytes), c.matches)
        << c.pattern << " against " << displayName(c.nameBytes);
    EXPECT_EQ(pattern.matches(displayName(c.nameBytes)), c.matches)
        << c.pattern << " against the text " << displayName(c.nameBytes);
  }
}

TEST(NamePattern, FoldsLatinAndCyrillicCapitalsOnly) {
  EXPECT_EQ(foldLetterCase(U'Q'), U'q');
  EXPECT_EQ(foldLetterCase(U'q'), U'q');
  EXPECT_EQ(foldLetterCase(U'Я'), U'я');
  EXPECT_EQ(foldLetterCase(U'Ё'), U'ё');
  EXPECT_EQ(foldLetterCase(U'Ў'), U'ў');
  EXPECT_EQ(foldLetterCase(U'Ґ'), U'ґ');
  EXPECT_EQ(foldLetterCase(U'É'), U'é');
  EXPECT_EQ(foldLetterCase(U'×'), U'×');
  EXPECT_EQ(foldLetterCase(U'7'), U'7');
}

TEST(NamePattern, InvalidUtf8InThePatternIsOneReplacementCharacterPerByte) {
  EXPECT_TRUE(
      NamePattern("?\xff?").matches("a\xef\xbf\xbd"
                                    "b"));
  EXPECT_TRUE(NamePattern("\xc3").matches("\xef\xbf\xbd"));
}

TEST(NamePattern, ManyStarsOnALongNameEndQuickly) {
  const std::string name(4000, 'a');
  EXPECT_FALSE(NamePattern(std::string(40, '*').append("a*").append(40, '?').append("b"))
                   .matchesNameBytes(name));
  std::string pattern;
  for (int i = 0; i < 200; ++i) {
    pattern += "*a";
  }
  EXPECT_FALSE(NamePattern(pattern + "b").matches(name));
}

}  // namespace
}  // namespace zelmora::test
