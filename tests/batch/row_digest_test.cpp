// The digest export writes beside each row: its text reads back, and every field it covers
// changes it.
#include "batch/row_digest.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

// The starting point that each case changes in one respect. The changes rely on its shape: the
// name has a byte at index 3, and 14 slots make index 13 the last, each holding the bits of 1.0.
struct Record {
  Address address{.part = 2, .object = 3};
  std::int32_t valueOffset = 0x1234;
  std::string name = "Tree";
  std::vector<std::uint32_t> bits = std::vector<std::uint32_t>(14, 0x3f800000);
};

RowDigest digestOf(const Record& record) {
  return rowDigest(record.address, record.valueOffset, record.name, record.bits);
}

struct Change {
  std::string what;
  void (*change)(Record& record);
};

// Several of these are easy for a digest to miss: the zero byte only lengthens the name, the part
// row differs from the object row only in having no object, and the last slot changes only its
// sign bit, 1.0 to -1.0.
const std::vector<Change> kChanges = {
    {"part", [](Record& r) { r.address.part = 3; }},
    {"object", [](Record& r) { r.address.object = 4; }},
    {"part row of the same numbers", [](Record& r) { r.address = {.part = 2}; }},
    {"value offset", [](Record& r) { r.valueOffset += 4; }},
    {"name byte", [](Record& r) { r.name[3] = 'f'; }},
    {"name longer", [](Record& r) { r.name += '\0'; }},
    {"first slot", [](Record& r) { r.bits[0] ^= 1; }},
    {"last slot", [](Record& r) { r.bits[13] ^= 0x80000000; }},
    {"one slot fewer", [](Record& r) { r.bits.pop_back(); }},
    {"second slot", [](Record& r) { r.bits[1] = 0x40000000; }},
};

class DigestCovers : public ::testing::TestWithParam<Change> {};

TEST_P(DigestCovers, EveryFieldOfTheRecord) {
  Record record;
  const RowDigest before = digestOf(record);
  GetParam().change(record);
  // Only the hash is compared, because the digest also carries the value offset itself: whole
  // digests would differ in the offset case even if the hash left it out.
  EXPECT_NE(digestOf(record).hash, before.hash);
}

INSTANTIATE_TEST_SUITE_P(Cases, DigestCovers, ::testing::ValuesIn(kChanges), CaseName());

TEST(RowDigest, ItsTextIsALetterTheOffsetAndTheHashAndReadsBack) {
  const RowDigest digest = digestOf(Record{});
  std::string text;
  appendRowDigest(text, digest);
  ASSERT_EQ(text.size(), kRowDigestLength);
  // The offset 0x1234 is padded to eight hex digits after the letter; the rest of the text is the
  // hash.
  EXPECT_TRUE(text.starts_with("r00001234")) << text;
  EXPECT_EQ(text.find_first_not_of("0123456789abcdef", 1), std::string::npos) << text;
  EXPECT_EQ(readRowDigest(text), digest);
  std::string upper = text;
  for (char& c : upper) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // The leading r became R too, and the text still has to read back.
  EXPECT_EQ(readRowDigest(upper), digest);
  // The same record, the same digest: the float bits alone count, -0 is not 0.
  EXPECT_EQ(rowDigest({.part = 0}, 8, "p", std::vector<float>{1.5f, -0.0f}),
            rowDigest({.part = 0}, 8, "p", std::vector<std::uint32_t>{0x3fc00000, 0x80000000}));
}

TEST(RowDigest, OtherTextsAreNoDigest) {
  std::string good;
  appendRowDigest(good, digestOf(Record{}));
  // From the fourth text on the length is right, so the content must refuse them: among them a
  // minus sign among the digits, and an offset of 0x80000000, one past the largest std::int32_t.
  for (const std::string& text :
       {std::string(), good.substr(1), good + "0", "x" + good.substr(1), good.substr(0, 24) + "g",
        "r-" + good.substr(2), "r80000000" + good.substr(9), " " + good.substr(1),
        std::string("1.0e+00") + good.substr(7)}) {
    EXPECT_EQ(readRowDigest(text), std::nullopt) << text;
  }
}

}  // namespace
}  // namespace zelmora::test
