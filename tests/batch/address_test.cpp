// Part, object and slot numbers are decimal digits and nothing else.
#include "batch/address.h"

#include <gtest/gtest.h>

#include <string>

#include "batch/input_error.h"
#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

TEST(Address, ReadsDecimalDigitsOnly) {
  EXPECT_EQ(parseIndex("0", "ЧАСТЬ"), 0);
  // A leading zero pads and does not switch to octal: "010" is 10, not 8, and "08" reads though 8
  // is no octal digit.
  EXPECT_EQ(parseIndex("010", "ЧАСТЬ"), 10);
  EXPECT_EQ(parseIndex("08", "ЧАСТЬ"), 8);
  EXPECT_EQ(parseIndex("2147483647", "ЧАСТЬ"), 2147483647);
  const Address object = parseAddress("12/0034", "АДРЕС");
  EXPECT_EQ(object.part, 12);
  EXPECT_EQ(object.object, 34);
  EXPECT_FALSE(parseAddress("7", "АДРЕС").object.has_value());
  // The printed form drops the padding, so "12/0034" comes back as "12/34"; without an object
  // there is no slash either.
  EXPECT_EQ(addressText(object), "12/34");
  EXPECT_EQ(addressText({.part = 7}), "7");
}

class NotAnIndex : public ::testing::TestWithParam<std::string> {};

TEST_P(NotAnIndex, IsAnInputErrorNamingTheArgument) {
  // Each text must fail in both parsers, and the message must open with the argument name that was
  // passed in.
  for (const bool address : {false, true}) {
    try {
      static_cast<void>(address ? parseAddress(GetParam(), "АДРЕС").part
                                : parseIndex(GetParam(), "СЛОТ"));
      ADD_FAILURE() << "«" << GetParam() << "» was read";
    } catch (const InputError& error) {
      EXPECT_TRUE(std::string(error.what()).starts_with(address ? "АДРЕС: " : "СЛОТ: "))
          << error.what();
    }
  }
}

// 2147483648 is one above the largest accepted index. "١" is a digit in Unicode, but not one of 0
// to 9.
INSTANTIATE_TEST_SUITE_P(Texts, NotAnIndex,
                         ::testing::Values("", "0x3", "+1", "-1", " 1", "1 ", "1e2", "1.0", "١",
                                           "2147483648", "99999999999", "1/", "/1", "1/2/3", "1//2",
                                           "0x1/2", "1/-2", "1/ 2"));

// "1/2" is a good address, so it cannot join the texts above, which both parsers refuse.
TEST(Address, AnObjectAddressIsNoPartIndex) {
  EXPECT_THROW(static_cast<void>(parseIndex("1/2", "ЧАСТЬ")), InputError);
}

}  // namespace
}  // namespace zelmora::test
