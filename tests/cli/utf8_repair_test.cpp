/*
 * Checks the repair of arbitrary bytes into valid UTF-8 through one parameterised test: each case
 * gives input bytes and the exact text expected back. Well-formed sequences pass through
 * unchanged, and each byte of a malformed one turns into its own U+FFFD.
 */
#include "cli/utf8_repair.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

struct RepairCase {
  std::string what;
  std::string bytes;
  std::string expected;
};

class Utf8Repair : public ::testing::TestWithParam<RepairCase> {};

TEST_P(Utf8Repair, KeepsWellFormedTextAndReplacesEveryStrayByte) {
  EXPECT_EQ(cli::repairUtf8(GetParam().bytes), GetParam().expected);
}

const std::string kFffd = "\xEF\xBF\xBD";

// A rejected sequence yields one replacement per byte, not one per sequence: E0 80 AF gives three.
// F4 8F BF BF is U+10FFFF and stays; F4 90 80 80 would be 0x110000 and becomes four.
INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Repair,
    ::testing::Values(
        RepairCase{"ascii", "/tmp/a.bin", "/tmp/a.bin"},
        RepairCase{"cyrillic and four byte", "Мост \xF0\x9F\x8C\x89", "Мост \xF0\x9F\x8C\x89"},
        RepairCase{"byte of code page 1251", "\xCC\xEE\xF1\xF2", kFffd + kFffd + kFffd + kFffd},
        RepairCase{"sequence cut at the end", "a\xD0", "a" + kFffd},
        RepairCase{"continuation without lead", "\x80z", kFffd + "z"},
        RepairCase{"overlong slash", "\xC0\xAF", kFffd + kFffd},
        RepairCase{"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
        RepairCase{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
        RepairCase{"past U+10FFFF", "\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},
        RepairCase{"largest code point", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
        RepairCase{"zero byte kept", std::string("a\0b", 3), std::string("a\0b", 3)}),
    CaseName());

}  // namespace
}  // namespace zelmora::test
