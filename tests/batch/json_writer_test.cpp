/*
 * Checks that the JSON output stays parseable and keeps its numbers exact, whatever bytes or
 * floats go in. validUtf8 is tested alone on byte strings; the other tests send values through a
 * JsonWriter into a string stream, finish the document, and then parse it back or compare its
 * text. Floats are compared by their bits where the sign of zero matters, since 0 and -0 are equal
 * as numbers. The last test runs two writers side by side and joins their output.
 */
#include "batch/json_writer.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "batch/bits_text.h"
#include "batch/spool.h"
#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

// The UTF-8 form of U+FFFD, the replacement character.
const std::string kFffd = "\xEF\xBF\xBD";

struct Utf8Case {
  std::string what;
  std::string bytes;
  std::string text;
};

class ValidUtf8 : public ::testing::TestWithParam<Utf8Case> {};

// A sequence that starts well and is cut short counts as one invalid part: E2 82 at the end gives
// one replacement. Where the second byte can never follow the first, each byte is a part of its
// own: E0 80 AF gives three.
TEST_P(ValidUtf8, ReplacesEachInvalidPartOnce) {
  EXPECT_EQ(validUtf8(GetParam().bytes), GetParam().text);
}

// The case with a nul passes its length, 3, because a string built from the bare literal would end
// at the nul.
INSTANTIATE_TEST_SUITE_P(
    Cases, ValidUtf8,
    ::testing::Values(Utf8Case{"ascii and nul", std::string("a\0b", 3), std::string("a\0b", 3)},
                      Utf8Case{"two three and four bytes", "Дом €𝄞", "Дом €𝄞"},
                      Utf8Case{"cp1251 name", "\xEF\xE0\xEF\xEA\xE0.bin",
                               kFffd + kFffd + kFffd + kFffd + kFffd + ".bin"},
                      Utf8Case{"stray continuation", "a\x80z", "a" + kFffd + "z"},
                      Utf8Case{"overlong slash", "\xC0\xAF", kFffd + kFffd},
                      Utf8Case{"overlong three bytes", "\xE0\x80\xAF", kFffd + kFffd + kFffd},
                      Utf8Case{"surrogate", "\xED\xA0\x80", kFffd + kFffd + kFffd},
                      Utf8Case{"beyond U+10FFFF", "\xF4\x90\x80\x80",
                               kFffd + kFffd + kFffd + kFffd},
                      Utf8Case{"U+10FFFF itself", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
                      Utf8Case{"two byte lead at the end", "a\xD0", "a" + kFffd},
                      Utf8Case{"cut at the end", "ok\xE2\x82", "ok" + kFffd},
                      Utf8Case{"cut before ascii", "\xF0\x9D\x84z", kFffd + "z"},
                      Utf8Case{"byte ff", "\xFF", kFffd}),
    CaseName{});

// The "value" member writeValueFields writes for value, alone in an array: "[0.25]\n".
std::string written(float value) {
  std::ostringstream out;
  JsonWriter json(out);
  json.beginObject();
  writeValueFields(json, value);
  json.endObject().finish();
  const std::string document = out.str();
  const std::string key = "\"value\":";
  // The cut runs from after the key to the next closing brace, so it holds just the number as long
  // as "value" is the last member. A member written after it would be cut out along with it and
  // spoil the array.
  const std::size_t start = document.find(key) + key.size();
  return "[" + document.substr(start, document.find('}', start) - start) + "]\n";
}

class FloatNumber : public ::testing::TestWithParam<std::uint32_t> {};

// The number reads back as a double and then as a float to the same bits, whatever the
// parser does with integers.
TEST_P(FloatNumber, ReadsBackToTheSameFloat) {
  const float value = std::bit_cast<float>(GetParam());
  const std::string text = written(value);
  const nlohmann::json document = nlohmann::json::parse(text);
  ASSERT_TRUE(document[0].is_number()) << text;
  // Comparing bits tells -0 from 0, which == would not. A bare "-0" may be parsed as an integer
  // and lose its sign, so the 80000000 case needs a text that is read as a floating number.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(static_cast<float>(document[0].get<double>())), GetParam())
      << text;
  EXPECT_EQ(text.find(","), std::string::npos) << text;  // the point, never the comma
}

// 007fffff and 00800000 are neighbours, the largest denormal and the smallest normal float. Above
// 16777216 floats are 2 apart, so 16777218 is the next one.
INSTANTIATE_TEST_SUITE_P(Bits, FloatNumber,
                         ::testing::Values(0x00000000u, 0x80000000u, 0x3e800000u /* 0.25 */,
                                           0x3dcccccdu /* 0.1 */, 0xc1480000u /* -12.5 */,
                                           0x00000001u /* smallest denormal */, 0x007fffffu,
                                           0x00800000u, 0x7f7fffffu /* FLT_MAX */,
                                           0x501502f9u /* 1e10 */, 0x4b800001u /* 16777218 */,
                                           0xc3ae4000u));

TEST(FloatNumber, NanAndInfinitiesAreNull) {
  // JSON has no number for these. The list holds both infinities and NaNs of either sign, quiet
  // and signalling.
  for (const std::uint32_t bits :
       {0x7f800000u, 0xff800000u, 0x7fc00000u, 0xffc00001u, 0x7f800001u}) {
    EXPECT_EQ(written(std::bit_cast<float>(bits)), "[null]\n") << std::hex << bits;
  }
}

TEST(DoubleNumber, ReadsBackToTheSameDoubleAndIsNullWhenNotFinite) {
  // The last value is twice the largest float, so it would become infinite, and then null, if
  // doubleValue went through float.
  for (const double value : {0.0, -2.5, 0.1, 1e300, -1001.625, 3.4028234663852886e38 * 2}) {
    std::ostringstream out;
    JsonWriter json(out);
    json.beginArray().doubleValue(value).endArray().finish();
    EXPECT_EQ(nlohmann::json::parse(out.str())[0].get<double>(), value) << out.str();
  }
  for (const double value :
       {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
        std::numeric_limits<double>::quiet_NaN()}) {
    std::ostringstream out;
    JsonWriter json(out);
    json.beginArray().doubleValue(value).endArray().finish();
    EXPECT_EQ(out.str(), "[null]\n");
  }
}

TEST(JsonWriter, InvalidBytesNeverBreakTheDocument) {
  std::ostringstream out;
  JsonWriter json(out);
  // Each of the three name bytes is the lead of a longer sequence with no continuation after it,
  // so each is replaced separately.
  json.beginObject().key("path").string("missing\xFF.bin").key("name").string("\xC4\xEE\xEC");
  json.key("v").beginObject();
  writeValueFields(json, 0.25f);
  json.endObject().endObject().finish();

  const nlohmann::json document = nlohmann::json::parse(out.str());
  EXPECT_EQ(document["path"], "missing" + kFffd + ".bin");
  EXPECT_EQ(document["name"], kFffd + kFffd + kFffd);
  // Parsed objects are compared, so the order of members does not matter. The text has the decimal
  // comma, the value the point.
  EXPECT_EQ(document["v"],
            (nlohmann::json{{"bits", "3e800000"}, {"text", "0,25"}, {"value", 0.25}}));
}

// The value object written whole, alone or with its slot, holds what writeValueFields writes
// member by member, for ordinary numbers, signed zero, a denormal and the non-finite values.
TEST(ValueObject, WholeObjectsMatchTheMembersWrittenOneByOne) {
  for (const std::uint32_t bits :
       {0x3e800000u, 0x80000000u, 0x00000001u, 0xc1480000u, 0x7fc00001u, 0xff800000u}) {
    const float value = std::bit_cast<float>(bits);
    std::ostringstream out;
    JsonWriter json(out);
    // The array gets the same value three times: item 0 member by member, item 1 from writeValue,
    // item 2 from writeSlotValue.
    json.beginArray().beginObject();
    writeValueFields(json, value);
    json.endObject();
    writeValue(json, value);
    writeSlotValue(json, 13, "size2_2", value);
    json.endArray().finish();

    const nlohmann::json document = nlohmann::json::parse(out.str());
    EXPECT_EQ(document[1], document[0]) << out.str();
    // A copy of item 0 with the two slot members added is what item 2 must equal, so nothing may
    // be missing or extra.
    nlohmann::json withSlot = document[0];
    withSlot["slot"] = 13;
    withSlot["column"] = "size2_2";
    EXPECT_EQ(document[2], withSlot) << out.str();
    // This ties item 0 to bitsText; otherwise three items with the same wrong bits would pass.
    EXPECT_EQ(document[0]["bits"], bitsText(value));
  }
}

// A list spooled while the document writes what comes before it lands in its place whole and in
// order: one that stays in its writer's buffer, and one long enough that most of it waits in
// the spool's file.
TEST(SplicedArray, LandsInPlaceWithEveryItemInOrder) {
  // 0 tests an empty list, where no stray comma may appear. 20000 items come to about a quarter of
  // a million bytes.
  for (const int count : {0, 3, 20000}) {
    std::ostringstream out;
    JsonWriter json(out);
    Spool spool;
    std::ostream spooled(&spool);
    // The list has a writer and stream of its own, so its items and the document's numbers can be
    // written in turn without mixing.
    JsonWriter list(spooled);
    list.beginArray();
    json.beginObject().key("first").beginArray();
    for (int i = 0; i < count; ++i) {
      list.string("item " + std::to_string(i));
      json.number(i);
    }
    // The list is still open here: endArray is not called on it before splicedArray takes it
    // together with its spool. "last" shows that the document goes on correctly after the splice.
    json.endArray().key("later").splicedArray(list, spool).key("last").boolean(true);
    json.endObject().finish();

    const nlohmann::json document = nlohmann::json::parse(out.str());
    // The size is asserted before the items are indexed, and the ASSERT in the loop stops at the
    // first wrong item instead of reporting thousands.
    ASSERT_EQ(document["later"].size(), static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(document["later"][static_cast<std::size_t>(i)], "item " + std::to_string(i));
    }
    EXPECT_EQ(document["first"].size(), static_cast<std::size_t>(count));
    EXPECT_EQ(document["last"], true);
  }
}

}  // namespace
}  // namespace zelmora::test
