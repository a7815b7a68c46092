/*
 * Checks the decoding of raw name bytes in code page 1251 into UTF-8 text, stopping at the first
 * zero byte, with one parameterised test over a table of cases.
 */
#include "model/display_name.h"

#include <gtest/gtest.h>

namespace zelmora {
namespace {

struct NameCase {
  std::string bytes;
  std::string text;
};

class DisplayName : public ::testing::TestWithParam<NameCase> {};

TEST_P(DisplayName, DecodesCodePage1251UpToTheFirstZeroByte) {
  EXPECT_EQ(displayName(GetParam().bytes), GetParam().text);
}

// 0x98 has no character in the code page and becomes U+FFFD; 0xA0 and 0xAD become U+00A0 and
// U+00AD instead of being dropped.
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayName,
    ::testing::Values(NameCase{std::string("AB\0C", 4), "AB"}, NameCase{"", ""},
                      NameCase{std::string("\0abc", 4), ""}, NameCase{"box 7", "box 7"},
                      NameCase{"\xcf\xf0\xe8\xe2\xe5\xf2", "Привет"},
                      NameCase{"\xc0\xdf\xe0\xff", "АЯая"}, NameCase{"\xa8\xb8", "Ёё"},
                      NameCase{"\x80\x88\xb9", "Ђ€№"}, NameCase{"\x98", "\xef\xbf\xbd"},
                      NameCase{"\xa0\xad", "\xc2\xa0\xc2\xad"}));

}  // namespace
}  // namespace zelmora
