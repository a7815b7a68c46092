/*
 * Checks the conversions between floats and the text a user sees or types, mostly from tables of
 * cases fed to one parameterized test per function. Floats are given and compared as bit patterns,
 * because comparing them as numbers would hide the sign of zero and could not match a NaN. The
 * tables fix the format and the limits of what is accepted; the round trip tests then join
 * formatting, normalizing and parsing and expect the same bits back. The last part repeats a fixed
 * set of conversions under other global locales and expects identical results, so it must put the
 * locales back afterwards.
 */
#include "text/value_text.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <locale>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tests/text/value_text_round_trip.h"

namespace zelmora {
namespace {

// Turns a parsed float into its bits and keeps a refusal as nullopt, so one comparison covers
// both. As floats, -0 would equal 0 and a NaN would not equal even itself.
[[nodiscard]] std::optional<std::uint32_t> parsedBits(std::string_view text) {
  const std::optional<float> value = parseValue(text);
  if (!value) {
    return std::nullopt;
  }
  return std::bit_cast<std::uint32_t>(*value);
}

[[nodiscard]] std::string repeated(char c, std::size_t count) {
  return std::string(count, c);
}

// normalizeDecimal

struct NormalizeCase {
  std::string text;
  std::string normalized;
};

class NormalizeDecimal : public ::testing::TestWithParam<NormalizeCase> {};

TEST_P(NormalizeDecimal, TurnsEveryFullStopIntoACommaAndNothingElse) {
  EXPECT_EQ(normalizeDecimal(GetParam().text), GetParam().normalized);
}

// The last case passes its length because a plain literal would end at the NUL: its 5 bytes have a
// full stop on each side of that NUL, and both must change.
INSTANTIATE_TEST_SUITE_P(
    Cases, NormalizeDecimal,
    ::testing::Values(NormalizeCase{"12.5", "12,5"}, NormalizeCase{"1.2.3", "1,2,3"},
                      NormalizeCase{".5", ",5"}, NormalizeCase{"7,25", "7,25"},
                      NormalizeCase{"", ""}, NormalizeCase{"abc", "abc"},
                      NormalizeCase{"2.5.0", "2,5,0"}, NormalizeCase{"..", ",,"},
                      NormalizeCase{" -1.5e+3 ", " -1,5e+3 "}, NormalizeCase{"Точка.", "Точка,"},
                      // One dot leader, fullwidth and ideographic full stops, a middle dot.
                      NormalizeCase{"1\u20245 1\uff0e5 1\u30025 1\u00b75",
                                    "1\u20245 1\uff0e5 1\u30025 1\u00b75"},
                      NormalizeCase{std::string("1.\0.2", 5), std::string("1,\0,2", 5)}));

TEST(NormalizeDecimalLongText, KeepsLengthAndEveryOtherCharacterInPlace) {
  std::string text;
  std::string expected;
  // Every third character from 0 on is a full stop, 33,334 of them, among 66,666 two-byte letters.
  // A replacement that shifted or split a letter would spoil the comparison of the whole text.
  for (int i = 0; i < 100'000; ++i) {
    text += i % 3 == 0 ? "." : "я";
    expected += i % 3 == 0 ? "," : "я";
  }
  EXPECT_EQ(normalizeDecimal(text), expected);
}

// formatValue

struct FormatCase {
  // The float as its bits, since a literal could not name a particular NaN. For example 0x3fc00000
  // has exponent 127, so 2^0, and a fraction of one half, which makes 1,5.
  std::uint32_t bits;
  std::string text;
};

class FormatValue : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatValue, WritesTheShortestTextWithADecimalComma) {
  EXPECT_EQ(formatValue(std::bit_cast<float>(GetParam().bits)), GetParam().text);
}

// Plain or exponent form is chosen by length: 0x4cbebc20 is 1e+08, 5 characters against 9 for
// 100000000, while the next float, 8 higher, takes 9 as 100000008 and more with an exponent.
// 0x807fffff and 0x00800000 are the denormal and the normal next to the border between them, one
// negative and one positive.
INSTANTIATE_TEST_SUITE_P(
    Numbers, FormatValue,
    ::testing::Values(FormatCase{0x3fc0'0000, "1,5"}, FormatCase{0xbfc0'0000, "-1,5"},
                      FormatCase{0x3dcc'cccd, "0,1"}, FormatCase{0xbe80'0000, "-0,25"},
                      FormatCase{0x0000'0000, "0"}, FormatCase{0x8000'0000, "-0"},
                      FormatCase{0x42c8'0000, "100"}, FormatCase{0x4b80'0000, "16777216"},
                      FormatCase{0x4cbe'bc20, "1e+08"}, FormatCase{0x4cbe'bc21, "100000008"},
                      FormatCase{0x5015'02f9, "1e+10"}, FormatCase{0x3727'c5ac, "1e-05"},
                      FormatCase{0x0000'0001, "1e-45"}, FormatCase{0x807f'ffff, "-1,1754942e-38"},
                      FormatCase{0x0080'0000, "1,1754944e-38"},
                      FormatCase{0x7f7f'ffff, "3,4028235e+38"},
                      FormatCase{0xff7f'ffff, "-3,4028235e+38"}));

// The number in parentheses is the low 23 bits: 0xffbfffff has its sign set and leaves 0x3fffff.
// Only the NaN whose fraction is exactly 0x400000 goes without one, so each other NaN can be told
// apart in its text.
INSTANTIATE_TEST_SUITE_P(NotFinite, FormatValue,
                         ::testing::Values(FormatCase{0x7f80'0000, "Inf"},
                                           FormatCase{0xff80'0000, "-Inf"},
                                           FormatCase{0x7fc0'0000, "NaN"},
                                           FormatCase{0xffc0'0000, "-NaN"},
                                           FormatCase{0x7fc0'0001, "NaN(0x400001)"},
                                           FormatCase{0xffc0'0001, "-NaN(0x400001)"},
                                           FormatCase{0x7fff'ffff, "NaN(0x7fffff)"},
                                           FormatCase{0xffff'ffff, "-NaN(0x7fffff)"},
                                           FormatCase{0x7f80'0001, "NaN(0x1)"},
                                           FormatCase{0xffbf'ffff, "-NaN(0x3fffff)"},
                                           FormatCase{0x7fa0'0000, "NaN(0x200000)"}));

// parseValue

struct ParseCase {
  std::string text;
  std::uint32_t bits;
};

class ParseValue : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseValue, ReadsTheNearestFloat) {
  // A refused text yields nullopt, which equals no bit pattern, so it fails here too.
  EXPECT_EQ(parsedBits(GetParam().text), GetParam().bits);
}

// parseValue takes a comma alone, so the case with a full stop goes through normalizeDecimal
// first. A zero keeps its sign and stays zero under a huge exponent, so 0e999999999999 is not out
// of range. The million zeros after 0,5 show that length alone is no reason to refuse a number.
INSTANTIATE_TEST_SUITE_P(
    Numbers, ParseValue,
    ::testing::Values(ParseCase{"12,5", 0x4148'0000}, ParseCase{"-0,25", 0xbe80'0000},
                      ParseCase{normalizeDecimal("3.75"), 0x4070'0000}, ParseCase{"0", 0x0000'0000},
                      ParseCase{"-0", 0x8000'0000}, ParseCase{"-0,0e5", 0x8000'0000},
                      ParseCase{"+5", 0x40a0'0000}, ParseCase{"007", 0x40e0'0000},
                      ParseCase{"1,", 0x3f80'0000}, ParseCase{",5", 0x3f00'0000},
                      ParseCase{"-,5", 0xbf00'0000}, ParseCase{" \t7,5\t \r\n", 0x40f0'0000},
                      ParseCase{"1e3", 0x447a'0000}, ParseCase{"1E3", 0x447a'0000},
                      ParseCase{"1,5e-3", 0x3ac4'9ba6}, ParseCase{"2e+10", 0x5095'02f9},
                      ParseCase{"0,1", 0x3dcc'cccd}, ParseCase{"0e999999999999", 0x0000'0000},
                      ParseCase{"0,5" + repeated('0', 1'000'000), 0x3f00'0000}));

// Above 2^24 = 16777216 floats are 2 apart. 16777217 lies halfway between 0x4b800000 and
// 0x4b800001 and goes down to the even first one, while 16777219 goes up to 0x4b800002. A single
// digit far behind the comma lifts the first off the halfway point, so digits must not be dropped
// before rounding.
INSTANTIATE_TEST_SUITE_P(
    Rounding, ParseValue,
    ::testing::Values(
        // Halfway between two floats goes to the even one, either way.
        ParseCase{"16777217", 0x4b80'0000}, ParseCase{"16777219", 0x4b80'0002},
        ParseCase{"16777217,00000000000000000000000000000001", 0x4b80'0001},
        // The top of the range: up to just below the midpoint of FLT_MAX and 2^128.
        ParseCase{"3,4028235e38", 0x7f7f'ffff},
        ParseCase{"340282356779733661637539395458142568447", 0x7f7f'ffff},
        ParseCase{"-340282356779733661637539395458142568447", 0xff7f'ffff},
        // The bottom: denormals, down to just above half the smallest one.
        ParseCase{"1e-45", 0x0000'0001}, ParseCase{"-1e-45", 0x8000'0001},
        ParseCase{"7,0064923216240862e-46", 0x0000'0001}, ParseCase{"1,1754942e-38", 0x007f'ffff},
        ParseCase{"1,17549435e-38", 0x0080'0000}));

// Words are read in any letter case, and so are the 0x and its digits. NaN without a number means
// the fraction 0x400000, so NaN and NaN(0x400000) give the same bits. Leading zeros do not count
// against the 23 bits, and 0x2a with a minus sign becomes 0xff80002a.
INSTANTIATE_TEST_SUITE_P(
    NotFinite, ParseValue,
    ::testing::Values(ParseCase{"Inf", 0x7f80'0000}, ParseCase{"-Inf", 0xff80'0000},
                      ParseCase{"+inf", 0x7f80'0000}, ParseCase{"INFINITY", 0x7f80'0000},
                      ParseCase{"-Infinity", 0xff80'0000}, ParseCase{"NaN", 0x7fc0'0000},
                      ParseCase{"-NaN", 0xffc0'0000}, ParseCase{"nan", 0x7fc0'0000},
                      ParseCase{"NaN(0x1)", 0x7f80'0001}, ParseCase{"-NaN(0x400001)", 0xffc0'0001},
                      ParseCase{"NAN(0X7FFFFF)", 0x7fff'ffff},
                      ParseCase{"NaN(0x400000)", 0x7fc0'0000},
                      ParseCase{"NaN(0x00000000001)", 0x7f80'0001},
                      ParseCase{" -NaN(0x2a)\t", 0xff80'002a}));

// The parameter is the bare text, as the expected result is the same for each case.
class ParseValueFailure : public ::testing::TestWithParam<std::string> {};

TEST_P(ParseValueFailure, ReportsTextThatIsNoValue) {
  EXPECT_EQ(parsedBits(GetParam()), std::nullopt);
}

// The whole text has to be a number: leftovers, inner spaces, a second sign or separator and
// digits or minus signs from outside ASCII all refuse it. The literal with the NUL in front is
// written in two pieces because "\01" would be read as a single octal escape.
INSTANTIATE_TEST_SUITE_P(NoNumber, ParseValueFailure,
                         ::testing::Values("", "   ", "\t", "abc", "-", "+", ",", "-,", "+ ",
                                           "1,2,3", "1,,2", "--1", "+-1", "- 1", "1 000",
                                           "1\u00a0000", "1,5abc", "12.5", "1,5.", "1e", "1e+",
                                           "1e-", "e5", ",e5", "1e5,5", "1e 5", "0x10", "0x1p3",
                                           "1f", "\u22121", "\u2212NaN", "\uff11", "\u0661",
                                           std::string("1\0", 2),
                                           std::string("\0"
                                                       "1",
                                                       2),
                                           "1;5"));

// A fraction of 0 is refused because with the exponent of a NaN it would be the bits of infinity.
// 0x800000 needs a 24th bit, which would run into the exponent; the largest number that fits is
// 0x7fffff.
INSTANTIATE_TEST_SUITE_P(BadWords, ParseValueFailure,
                         ::testing::Values("in", "Inf5", "Infinit", "Infinityy", "NaNa", "NaN(",
                                           "NaN()", "NaN(0x)", "NaN(0x0)", "NaN(0x800000)",
                                           "NaN(0x100000000)", "NaN(1)", "NaN(0x-1)", "NaN(0x+1)",
                                           "NaN(-0x1)", "NaN(0x1", "NaN(0x1))", "NaN (0x1)",
                                           "NaN(0x 1)", "NaN(0xg)", "--NaN", "Inf(0x1)"));

// The first number is one above the largest that ParseValue accepts: it is exactly the midpoint
// between FLT_MAX and 2^128, where a tie would go to infinity. At the bottom, 1e-46 is below half
// the smallest denormal and would become 0. Numbers that would round to infinity or to 0 are
// refused instead of changed.
INSTANTIATE_TEST_SUITE_P(OutOfRange, ParseValueFailure,
                         ::testing::Values("340282356779733661637539395458142568448",
                                           "3,4028236e38", "-3,4028236e38", "1e39",
                                           "1e999999999999", "-1e999999999999",
                                           "1" + repeated('0', 1'000'000), "1e-46", "-1e-46",
                                           "7,006492321624085e-46", "1e-999999999999",
                                           "0," + repeated('0', 1'000'000) + "1"));

// leadingNumber

struct LeadingCase {
  std::string text;
  double value;
};

class LeadingNumber : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingNumber, ReadsTheNumberAtTheStartWithADecimalPoint) {
  const double value = leadingNumber(GetParam().text);
  EXPECT_EQ(value, GetParam().value);
  // 0.0 equals -0.0, so the comparison above cannot see a lost or an added minus sign.
  EXPECT_EQ(std::signbit(value), std::signbit(GetParam().value));
}

// The result is a double, so the limits are wider than for parseValue: 320 zeros and a 1 after the
// point make 1e-321, a denormal double and not yet 0. Space in front, line breaks included, is
// skipped.
INSTANTIATE_TEST_SUITE_P(
    Numbers, LeadingNumber,
    ::testing::Values(LeadingCase{"2.5", 2.5}, LeadingCase{"12abc", 12.0}, LeadingCase{"-4", -4.0},
                      LeadingCase{"+7", 7.0}, LeadingCase{"  \t3.25", 3.25},
                      LeadingCase{"\n-1.5 m", -1.5}, LeadingCase{".5", 0.5},
                      LeadingCase{"-.5", -0.5}, LeadingCase{"5.", 5.0}, LeadingCase{"0.1", 0.1},
                      LeadingCase{"-0", -0.0},
                      LeadingCase{"123456789012345678901234567890", 1.2345678901234568e29},
                      LeadingCase{"0." + repeated('0', 320) + "1", 1e-321}));

// Reading ends at the first character that cannot continue a plain decimal, and what was read so
// far counts. There are no exponents here, so 1e5 is 1, and no hex, so 0x10 is the 0 before the x.
// A comma ends the number as well, unlike in parseValue.
INSTANTIATE_TEST_SUITE_P(StopsEarly, LeadingNumber,
                         ::testing::Values(LeadingCase{"2,5", 2.0}, LeadingCase{"1.2.3", 1.2},
                                           LeadingCase{"1e5", 1.0}, LeadingCase{"1E+5", 1.0},
                                           LeadingCase{"0x10", 0.0}, LeadingCase{"&H10", 0.0},
                                           LeadingCase{"1 2", 1.0}, LeadingCase{"7-3", 7.0},
                                           LeadingCase{"12.5.", 12.5},
                                           LeadingCase{"3\u00a0000", 3.0},
                                           LeadingCase{std::string("4\0"
                                                                   "5",
                                                                   3),
                                                       4.0}));

// Without a digit the result is 0 with no sign: a lone "-" gives 0.0, whereas "-0" in the table
// above gives -0.0. The caller cannot tell such text from a real 0.
INSTANTIATE_TEST_SUITE_P(NoNumber, LeadingNumber,
                         ::testing::Values(LeadingCase{"", 0.0}, LeadingCase{"abc", 0.0},
                                           LeadingCase{"   ", 0.0}, LeadingCase{"-", 0.0},
                                           LeadingCase{"+", 0.0}, LeadingCase{".", 0.0},
                                           LeadingCase{"-.", 0.0}, LeadingCase{"- 5", 0.0},
                                           LeadingCase{",5", 0.0}, LeadingCase{"--5", 0.0},
                                           LeadingCase{"\u22125", 0.0}, LeadingCase{"Inf", 0.0},
                                           LeadingCase{"NaN", 0.0}));

// Where parseValue refuses a number out of range, leadingNumber returns the nearest it has,
// infinity or 0, and keeps the sign in both cases.
INSTANTIATE_TEST_SUITE_P(BeyondDouble, LeadingNumber,
                         ::testing::Values(LeadingCase{"1" + repeated('0', 400),
                                                       std::numeric_limits<double>::infinity()},
                                           LeadingCase{"-1" + repeated('0', 400) + ".5",
                                                       -std::numeric_limits<double>::infinity()},
                                           LeadingCase{"0." + repeated('0', 400) + "1", 0.0},
                                           LeadingCase{"-0." + repeated('0', 400) + "1", -0.0}));

// The same text can mean different numbers: 0,5 is one half after normalizeDecimal, but
// leadingNumber stops at the comma and returns 0.
TEST(ValueAndSearchBoxes, ReadTheSameTextEachWithItsOwnSeparator) {
  EXPECT_EQ(parseValue(normalizeDecimal("0,5")), 0.5F);
  EXPECT_EQ(leadingNumber("0,5"), 0.0);
  EXPECT_EQ(parseValue(normalizeDecimal("0.5")), 0.5F);
  EXPECT_EQ(leadingNumber("0.5"), 0.5);
}

TEST(ParseEitherDecimal, TakesEitherSeparatorButNeverBoth) {
  EXPECT_EQ(parseEitherDecimal("1.5"), 1.5F);
  EXPECT_EQ(parseEitherDecimal(" -12,25 "), -12.25F);
  EXPECT_EQ(parseEitherDecimal("-Inf"), -std::numeric_limits<float>::infinity());
  // A second separator is refused whether it matches the first or not, and so are a lone separator
  // and empty text.
  for (const char* text : {"1.5,5", "1..5", ".", "1,5.", ""}) {
    EXPECT_EQ(parseEitherDecimal(text), std::nullopt) << text;
  }
}

// The round trip a save without edits makes

class RoundTrip : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(RoundTrip, ShownTextReadsBackToTheSameBits) {
  const std::uint32_t bits = GetParam();
  // The message after the macro is built only on failure, so passing cases do not format the value
  // twice.
  EXPECT_TRUE(test::roundTrips(bits))
      << std::hex << bits << " is shown as " << formatValue(std::bit_cast<float>(bits));
}

// The two zeros differ in the sign bit alone, so the shown text must carry the minus sign.
INSTANTIATE_TEST_SUITE_P(Zeros, RoundTrip, ::testing::Values(0x0000'0000, 0x8000'0000));
// The smallest and the largest denormal with each sign, and one with only the top fraction bit
// set.
INSTANTIATE_TEST_SUITE_P(Denormals, RoundTrip,
                         ::testing::Values(0x0000'0001, 0x8000'0001, 0x007f'ffff, 0x807f'ffff,
                                           0x0040'0000));
// These include the smallest and largest normal floats with each sign. 0x4b7fffff is 16777215,
// just below 2^24, where floats stop holding each whole number.
INSTANTIATE_TEST_SUITE_P(Normals, RoundTrip,
                         ::testing::Values(0x0080'0000, 0x8080'0000, 0x7f7f'ffff, 0xff7f'ffff,
                                           0x3f80'0000, 0x3dcc'cccd, 0x4b7f'ffff, 0x4cbe'bc20));
INSTANTIATE_TEST_SUITE_P(Infinities, RoundTrip, ::testing::Values(0x7f80'0000, 0xff80'0000));
// Bit 22, the top fraction bit, is set in each of these. The values with alternating bits would
// show digits of the fraction that were swapped or lost.
INSTANTIATE_TEST_SUITE_P(QuietNaNs, RoundTrip,
                         ::testing::Values(0x7fc0'0000, 0xffc0'0000, 0x7fc0'0001, 0xffc0'0001,
                                           0x7fd5'5555, 0xffea'aaaa, 0x7fff'ffff, 0xffff'ffff));
// Bit 22 is clear here and the rest of the fraction is not 0. A step that made the NaN quiet would
// set that bit, turn 0x7f800001 into 0x7fc00001 and fail the test.
INSTANTIATE_TEST_SUITE_P(SignallingNaNs, RoundTrip,
                         ::testing::Values(0x7f80'0001, 0xff80'0001, 0x7fa0'0000, 0xffa0'0000,
                                           0x7f91'2345, 0xff91'2345, 0x7fbf'ffff, 0xffbf'ffff));

TEST(RoundTripSample, ShownTextReadsBackToTheSameBitsAcrossAllClasses) {
  // An odd stride reaches every exponent and sign with changing low fraction bits.
  constexpr std::uint64_t kStride = 1021;
  std::uint64_t checked = 0;
  std::vector<std::uint32_t> failures;
  // The counter has 64 bits because a 32-bit one would wrap past the maximum and the loop would
  // not end.
  for (std::uint64_t pattern = 0; pattern <= std::numeric_limits<std::uint32_t>::max();
       pattern += kStride) {
    const auto bits = static_cast<std::uint32_t>(pattern);
    ++checked;
    if (!test::roundTrips(bits)) {
      failures.push_back(bits);
    }
  }
  // 2^32 / 1021 gives 4,206,629 patterns with 0 included. This guards against a loop that ends
  // early and passes because it checked little.
  ASSERT_GE(checked, 4'000'000U);
  // front() needs a failure to exist; it is reached only when the list is not empty, as the
  // message is built on failure alone.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, the first " << std::hex
                                << failures.front();
}

// Locale independence

// Puts back the C and C++ global locales when a test ends.
class LocaleGuard {
 public:
  // With nullptr setlocale only reports the current name. The name is copied because a later call
  // may overwrite the returned string. m_cppLocale needs no initializer, as a default std::locale
  // is the current global one.
  LocaleGuard() : m_cLocale(std::setlocale(LC_ALL, nullptr)) {}
  ~LocaleGuard() {
    // The order matters: setting a named C++ locale as global also sets the C locale, so the C
    // locale has to be put back last.
    std::locale::global(m_cppLocale);
    std::setlocale(LC_ALL, m_cLocale.c_str());
  }
  LocaleGuard(const LocaleGuard&) = delete;
  LocaleGuard& operator=(const LocaleGuard&) = delete;

 private:
  std::string m_cLocale;
  std::locale m_cppLocale;
};

// A numpunct facet with a chosen decimal mark, which makes the locale test possible without any
// locale installed on the system.
class DecimalMark : public std::numpunct<char> {
 public:
  explicit DecimalMark(char mark) : m_mark(mark) {}

 protected:
  char do_decimal_point() const override { return m_mark; }
  // Uses the other mark between thousands, so the two never coincide.
  char do_thousands_sep() const override { return m_mark == ',' ? '.' : ','; }
  // The byte value 3, not the digit, means groups of three.
  std::string do_grouping() const override { return "\3"; }

 private:
  char m_mark;
};

// The results of one run over the samples. Values are held as bits so that the default comparison
// works: a float NaN would make two identical runs look different.
struct Conversions {
  std::vector<std::string> texts;
  std::vector<std::optional<std::uint32_t>> values;
  std::vector<double> numbers;

  bool operator==(const Conversions&) const = default;
};

[[nodiscard]] Conversions convertSamples() {
  Conversions result;
  for (const float value :
       {1.5F, -0.25F, 1234567.9F, 1e10F, 1.1754944e-38F, std::numeric_limits<float>::infinity(),
        std::bit_cast<float>(std::uint32_t{0x7f80'0001})}) {
    result.texts.push_back(formatValue(value));
  }
  // Several texts use a comma, full stop or space as a thousands mark. Refused ones are kept as
  // nullopt, so a locale that made "1 234" acceptable would show up as a difference.
  for (const char* text :
       {"12,5", "-0,25", "1,5e-3", "1,234", "1.234", "1 234", "1,234,5", "-Inf", "NaN(0x1)"}) {
    result.values.push_back(parsedBits(text));
  }
  for (const char* text : {"2.5", "2,5", "1,234.5", "1.234,5", "  -4.75x"}) {
    result.numbers.push_back(leadingNumber(text));
  }
  return result;
}

struct LocaleCase {
  std::string label;
  // Empty: only the C++ global locale changes, to one with this mark.
  std::string name;
  char decimalPoint;
};

// Test names may hold only letters, digits and underscores, so a locale name such as ru_RU.UTF-8
// cannot serve and the label is used.
[[nodiscard]] std::string localeCaseName(const ::testing::TestParamInfo<LocaleCase>& caseInfo) {
  return caseInfo.param.label;
}

class LocaleIndependence : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleIndependence, GivesTheSameResultsAsInTheClassicLocale) {
  const LocaleCase& param = GetParam();
  // Taken before the locale changes, as the reference for the comparison at the end. The check of
  // "1,5" makes sure that the reference itself is right.
  const Conversions classic = convertSamples();
  EXPECT_EQ(classic.texts.front(), "1,5");
  // Must exist before the first change: the skip and the failed assertions below return early, and
  // its destructor still restores the locales.
  const LocaleGuard guard;
  if (param.name.empty()) {
    // The new locale owns the facet and deletes it with its last user.
    std::locale::global(std::locale(std::locale::classic(), new DecimalMark(param.decimalPoint)));
  } else {
    try {
      // A locale with a name changes the C locale too, so this reaches both snprintf and streams.
      // The constructor throws if the system lacks it, which skips the case.
      std::locale::global(std::locale(param.name));
    } catch (const std::runtime_error&) {
      GTEST_SKIP() << param.name << " is not installed";
    }
    ASSERT_EQ(*std::localeconv()->decimal_point, param.decimalPoint);
    std::array<char, 16> printed{};
    std::snprintf(printed.data(), printed.size(), "%.1f", 1.5);
    // 1.5 prints as three characters, so the mark is at index 1. Without this check the test could
    // pass although nothing had switched.
    ASSERT_EQ(printed[1], param.decimalPoint) << "the C conversions did not switch";
  }
  // A stream takes the global locale when it is constructed, so it has to be created after the
  // change.
  std::ostringstream streamed;
  streamed << 1.5;
  const std::string expected{'1', param.decimalPoint, '5'};
  ASSERT_EQ(streamed.str(), expected) << "the C++ conversions did not switch";

  EXPECT_EQ(convertSamples(), classic);
}

// The first two cases need no installed locale and run everywhere; the others are skipped where
// their locale is absent.
INSTANTIATE_TEST_SUITE_P(Cases, LocaleIndependence,
                         ::testing::Values(LocaleCase{"CppComma", "", ','},
                                           LocaleCase{"CppPoint", "", '.'},
                                           LocaleCase{"Russian", "ru_RU.UTF-8", ','},
                                           LocaleCase{"German", "de_DE.UTF-8", ','},
                                           LocaleCase{"AmericanEnglish", "en_US.UTF-8", '.'},
                                           LocaleCase{"CUtf8", "C.UTF-8", '.'}),
                         localeCaseName);

}  // namespace
}  // namespace zelmora
