// The edits' encodings: UTF-8 told apart from what is not, and UTF-16 and code page 1251 read
// as UTF-8 a chunk at a time, however the chunks cut the characters.
#include "batch/apply/text_encoding.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "batch/input_error.h"
#include "batch/utf8_check.h"
#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

// Everything the stream gives, read as the edits' readers read, or the message of what reading it
// threw.
std::string convertedText(const std::string& source, TextEncoding encoding) {
  std::istringstream in(source);
  Utf8Conversion conversion(in, encoding);
  std::istream converted(&conversion);
  // A stream catches what its buffer throws and only sets badbit; with badbit in the exception
  // mask it rethrows the original InputError. Without this line the refusal cases would see a text
  // that merely ends early.
  converted.exceptions(std::ios::badbit);
  try {
    std::string text;
    char chunk[1000];
    // The last read usually comes up short and fails, yet still leaves bytes in the chunk, so
    // gcount decides whether there is more to append. The loop ends on a read that gives nothing.
    while (converted.read(chunk, sizeof chunk) || converted.gcount() > 0) {
      text.append(chunk, static_cast<std::size_t>(converted.gcount()));
    }
    return text;
  } catch (const InputError& error) {
    // The prefix keeps a refusal from being mistaken for converted text; whatever was read before
    // the error is dropped.
    return std::string("error: ") + error.what();
  }
}

// Works on single units and does not check pairs, which lets the refusal cases write half of a
// surrogate pair.
std::string utf16Le(const std::u16string& text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

TEST(Utf8Conversion, ReadsUtf16WhatEverChunkCutsItsPairs) {
  // One unit first, so that pairs of units straddle every power-of-two offset.
  std::u16string text = u"a";
  std::string expected = "a";
  // Every three characters take 8 bytes in UTF-16 and 7 in UTF-8, so the 1000-byte reads end at
  // shifting places within the characters. The source comes to 186670 bytes, far more than one
  // read.
  for (int i = 0; i < 70000; ++i) {
    text += i % 3 == 0 ? u"\U0001F600" : i % 3 == 1 ? u"д" : u"\n";
    expected += i % 3 == 0 ? "\U0001F600" : i % 3 == 1 ? "д" : "\n";
  }
  EXPECT_EQ(convertedText(utf16Le(text), TextEncoding::Utf16Le), expected);
  std::string bigEndian = utf16Le(text);
  // Swapping the two bytes of each unit turns the same text into big-endian, so the expected UTF-8
  // stays as it is.
  for (std::size_t i = 0; i + 1 < bigEndian.size(); i += 2) {
    std::swap(bigEndian[i], bigEndian[i + 1]);
  }
  EXPECT_EQ(convertedText(bigEndian, TextEncoding::Utf16Be), expected);
}

TEST(Utf8Conversion, ReadsEveryLetterOfCodePage1251) {
  std::string source;
  for (int c = 0xC0; c <= 0xFF; ++c) {
    source += static_cast<char>(c);
  }
  // Ё, ё and № lie outside the unbroken run of letters from 0xC0 to 0xFF, so they are added by
  // hand.
  source += "\xA8\xB8 \xB9";
  EXPECT_EQ(convertedText(source, TextEncoding::Cp1251),
            "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё №");
}

struct Refused {
  std::string what;
  std::string source;
  TextEncoding encoding;
  std::string message;
};

const std::vector<Refused> kRefused = {
    {"UTF-16 cut in a unit", utf16Le(u"part\r\n0\r\n") + "x", TextEncoding::Utf16Le,
     "error: строка 3 правок обрывается посреди знака UTF-16"},
    {"UTF-16 cut in a pair", utf16Le(u"part\n\n\n") + utf16Le(u"\xD83D"), TextEncoding::Utf16Le,
     "error: строка 4 правок обрывается посреди знака UTF-16"},
    {"UTF-16 lone low surrogate", utf16Le(u"part\r\r\n") + utf16Le(u"\xDE00") + utf16Le(u"x"),
     TextEncoding::Utf16Le, "error: строка 3 правок не читается как UTF-16"},
    {"cp1251 undefined byte after a chunk", std::string(70000, '\n') + "\x98", TextEncoding::Cp1251,
     "error: строка 70001 правок не читается как cp1251"},
};

class Utf8ConversionRefuses : public ::testing::TestWithParam<Refused> {};

TEST_P(Utf8ConversionRefuses, NamingTheLine) {
  EXPECT_EQ(convertedText(GetParam().source, GetParam().encoding), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Cases, Utf8ConversionRefuses, ::testing::ValuesIn(kRefused), CaseName());

struct Utf8Case {
  std::string what;
  std::string bytes;
  // The offset of the byte where the bad character starts, not of the byte that proves it bad:
  // ok\xE2\x82 gives 2, though the text runs out at 4. Empty when the whole text is UTF-8.
  std::optional<std::size_t> firstWrong;
};

// The refused sequences sit right at the limits: E0 9F BF would spell U+07FF, which fits in two
// bytes, and F4 90 80 80 would be U+110000, one past the last code point accepted above.
const std::vector<Utf8Case> kUtf8 = {
    {"ASCII longer than a word", std::string(100, 'a'), std::nullopt},
    {"every length of character", "a\xD0\xB4\xE2\x82\xAC\xF0\x9F\x98\x80", std::nullopt},
    {"the last code point", "\xF4\x8F\xBF\xBF", std::nullopt},
    {"cp1251 after ASCII", std::string(40, 'a') + "\xE4\xEE\xEC", 40},
    {"lone continuation", "ab\x80", 2},
    {"overlong two bytes", "\xC0\x80", 0},
    {"overlong three bytes", "\xE0\x9F\xBF", 0},
    {"surrogate", "x\xED\xA0\x80", 1},
    {"past U+10FFFF", "\xF4\x90\x80\x80", 0},
    {"cut by the end", "ok\xE2\x82", 2},
};

class FirstNonUtf8 : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(FirstNonUtf8, FindsTheFirstByteOfNoCharacter) {
  EXPECT_EQ(firstNonUtf8(GetParam().bytes), GetParam().firstWrong);
}

INSTANTIATE_TEST_SUITE_P(Cases, FirstNonUtf8, ::testing::ValuesIn(kUtf8), CaseName());

}  // namespace
}  // namespace zelmora::test
