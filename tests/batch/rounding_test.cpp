// The rule that tells a cell that only rounds the file's value from an edit: by the decimal place
// its digits end at, in both decimal styles and in exponent form, and for each spelling a cell
// may have.
#include "batch/apply/rounding.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

// One cell text set against the value the file holds. For finite numbers the expected answers fit
// a single rule: find the decimal place of the text's last digit, and the cell only rounds when it
// differs from the value by at most half a unit of that place, but does differ. 120 ends at the
// ones and is 0.4 away from 120.4, so it rounds; 120.0 ends at the tenths, where only 0.05 is
// allowed, so it is an edit.
struct RoundingCase {
  std::string what;
  std::string text;
  // The value compared is the float nearest to the literal: 123456789012345 is held as about
  // 1.23456788e14. 1.2345E+14 ends at the 1e10 place and is some 6.8e9 off, more than the 5e9
  // allowed; 1.23457E+14 ends at the 1e9 place and is some 2.1e8 off, within 5e8.
  float old;
  // Both neighbours of a tie expect true: 0.12 and 0.13 are each 0.005 from 0.125, so either way
  // of breaking ties counts as rounding.
  bool rounds;
};

class RoundsOnly : public ::testing::TestWithParam<RoundingCase> {};

TEST_P(RoundsOnly, TellsRoundingFromEdits) {
  const RoundingCase& c = GetParam();
  EXPECT_EQ(roundsOnly(c.text, c.old), c.rounds) << "«" << c.text << "» for " << c.old;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RoundsOnly,
    ::testing::Values(
        RoundingCase{"snapped to the ones", "120", 120.4f, true},
        RoundingCase{"another whole number", "121", 120.4f, false},
        RoundingCase{"as many digits", "125.5", 120.4f, false},
        RoundingCase{"a zero written after the point", "120.0", 120.4f, false},
        RoundingCase{"rounded to the tens in exponent form", "1.2e2", 120.4f, true},
        RoundingCase{"negative", "-120", -120.4f, true},
        RoundingCase{"the sign dropped", "120", -120.4f, false},
        RoundingCase{"six digits rounded up", "1.23457", 1.2345678f, true},
        RoundingCase{"six digits cut off", "1.23456", 1.2345678f, false},
        RoundingCase{"decimal comma", "1,23457", 1.2345678f, true},
        RoundingCase{"decimal comma, cut off", "1,23456", 1.2345678f, false},
        RoundingCase{"carried into a new digit", "100.0", 99.96f, true},
        RoundingCase{"carried, no point", "100", 99.96f, true},
        RoundingCase{"a tie rounded down", "0.12", 0.125f, true},
        RoundingCase{"a tie rounded up", "0.13", 0.125f, true},
        RoundingCase{"below the tie", "0.1", 0.125f, true},
        RoundingCase{"past the neighbours", "0.2", 0.125f, false},
        RoundingCase{"rounded to zero", "0", 0.3f, true},
        RoundingCase{"rounded to zero with places", "0,00", 0.0001f, true},
        RoundingCase{"negative zero", "-0", 0.3f, true},
        RoundingCase{"zero that is no rounding", "0", 0.6f, false},
        RoundingCase{"spreadsheet exponent", "1.23457E+14", 123456789012345.0f, true},
        RoundingCase{"spreadsheet exponent, comma", "1,23457E+14", 123456789012345.0f, true},
        RoundingCase{"exponent cut off", "1.2345E+14", 123456789012345.0f, false},
        RoundingCase{"zeros of a whole number count as digits", "123457000000000",
                     123456789012345.0f, false},
        RoundingCase{"small exponent", "1.23457E-07", 1.2345678e-7f, true},
        RoundingCase{"blanks around", " 120 ", 120.4f, true},
        RoundingCase{"more digits than any float", "120.0000000000000000000000000001", 120.4f,
                     false},
        RoundingCase{"an exponent past every float", "1e99999999999999999999", 120.4f, false},
        RoundingCase{"a value of no digits", "NaN", 1.5f, false},
        RoundingCase{"an infinity in the file", "1", std::bit_cast<float>(0x7f800000u), false},
        RoundingCase{"zero in the file", "0", 0.0f, false}),
    CaseName{});

struct SpellingCase {
  std::string what;
  // A cell can carry several spellings of its value at once, and the expected one is the spelling
  // that moved: with text 120,4 and bits 42f0cccd still giving the file's value, it is the
  // number's 120.
  CellEdit cell;
  // Empty where the change must not be taken for rounding: bits 42f00000 state the new value
  // exactly, in either letter case and even beside the text 120, and a sum has no spelling of the
  // result.
  std::optional<std::string> spelling;
};

class RoundingSpelling : public ::testing::TestWithParam<SpellingCase> {};

// The file holds 120.4; each cell gives 120.
TEST_P(RoundingSpelling, IsTheTextOrTheValueThatRounds) {
  const SpellingCase& c = GetParam();
  // The values go in as float bits: 120.4 is 0x42f0cccd and 0x42f00000 is exactly 120.
  const std::optional<std::string_view> spelling =
      roundingSpelling(c.cell, std::bit_cast<std::uint32_t>(120.4f), 0x42f00000);
  EXPECT_EQ(spelling ? std::optional<std::string>(*spelling) : std::nullopt, c.spelling);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, RoundingSpelling,
    ::testing::Values(SpellingCase{"text", {.text = "120"}, "120"},
                      SpellingCase{"a JSON value", {.number = "120"}, "120"},
                      SpellingCase{"the export's value changed, its other spellings not",
                                   {.text = "120,4", .bits = "42f0cccd", .number = "120"},
                                   "120"},
                      SpellingCase{"bits alone", {.bits = "42f00000"}, std::nullopt},
                      SpellingCase{"bits that name the new value",
                                   {.text = "120", .bits = "42F00000"},
                                   std::nullopt},
                      SpellingCase{"a sum", {.add = -0.4f}, std::nullopt}),
    CaseName{});

}  // namespace
}  // namespace zelmora::test
