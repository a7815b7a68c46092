// How a spreadsheet's value cell is read: a decimal point or comma, or digits grouped in
// thousands, which are told and never read as another number.
#include "batch/apply/number_spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

// The test body reads only text and spelling; what just says which case it is.
struct Spelled {
  std::string what;
  std::string text;
  NumberSpelling spelling;
};

// Digits count as grouped when one to three of them are followed by groups of exactly three, so "1
// 234" is Grouped while "1 23", "1 2345" and "1234 567" are not. One group after a lone point or
// comma stays a decimal, but "1.234.567" is Grouped, since a number has one decimal mark at most.
// Text that is not grouped is Comma or Point, and Point also stands for text with no mark, such as
// "NaN".
const std::vector<Spelled> kSpelled = {
    {"point", "-12.75", NumberSpelling::Point},
    {"comma", "-12,75", NumberSpelling::Comma},
    {"exponent", "1.5e-3", NumberSpelling::Point},
    {"no separator", "1234", NumberSpelling::Point},
    {"one group after a point is a decimal", "1.234", NumberSpelling::Point},
    {"one group after a comma is a decimal", "1,234", NumberSpelling::Comma},
    {"space", "1 234", NumberSpelling::Grouped},
    {"space and comma", "-1 234,5", NumberSpelling::Grouped},
    {"no-break space", "12\u00A0345\u00A0678,9", NumberSpelling::Grouped},
    {"narrow no-break space", "1\u202F234.5", NumberSpelling::Grouped},
    {"apostrophe", "1'234.5", NumberSpelling::Grouped},
    {"comma and point", "1,234.5", NumberSpelling::Grouped},
    {"point and comma", "1.234,5", NumberSpelling::Grouped},
    {"two points", "1.234.567", NumberSpelling::Grouped},
    {"group of two digits", "1 23", NumberSpelling::Point},
    {"group of four digits", "1 2345", NumberSpelling::Point},
    {"four digits before a group", "1234 567", NumberSpelling::Point},
    {"two marks", "1 234.567,5", NumberSpelling::Comma},
    {"mark at the end", "1 234 ", NumberSpelling::Point},
    {"word", "NaN", NumberSpelling::Point},
};

class NumberSpellingOf : public ::testing::TestWithParam<Spelled> {};

TEST_P(NumberSpellingOf, TellsGroupedDigitsOnlyWhereTheyAre) {
  EXPECT_EQ(numberSpelling(GetParam().text), GetParam().spelling);
}

INSTANTIATE_TEST_SUITE_P(Cases, NumberSpellingOf, ::testing::ValuesIn(kSpelled), CaseName());

// The suggested spelling drops the separators alone: the sign and the decimal mark stay, so
// "1.234,5" becomes "1234,5" and not "1234.5".
TEST(NumberSpelling, TheProblemNamesTheSeparatorAndTheNumberWithout) {
  EXPECT_EQ(groupedNumberProblem("-1 234 567,25"),
            "«-1 234 567,25» — число с разделителем тысяч (пробел); значение пишется без него: "
            "«-1234567,25»");
  EXPECT_EQ(groupedNumberProblem("1.234,5"),
            "«1.234,5» — число с разделителем тысяч (точка); значение пишется без него: "
            "«1234,5»");
}

// The answer covers a whole span of values and is only a "may": "1 2" gets true although
// numberSpelling wants three digits in a group. Commas and points must not count, as they stand in
// plain lists too.
TEST(NumberSpelling, AValueSpanMayGroupDigitsOnlyWithSpacesApostrophesOrNonAscii) {
  EXPECT_FALSE(mayGroupDigits("1.5,-0.25,1e+10,NaN,Inf,0.0625,7"));
  for (const std::string bytes :
       {"1.5,-0.25,1e+10,1 234", "1.5,-0.25,1e+10,1'234", "1.5,-0.25,1e+10,1\u00A0234", "1 2"}) {
    EXPECT_TRUE(mayGroupDigits(bytes)) << bytes;
  }
}

}  // namespace
}  // namespace zelmora::test
