// apply of an export a spreadsheet saved: each save style is made here from the export the way
// a spreadsheet writes it (separator, quotes, decimal comma, line ends, blank rows, byte order
// mark, encoding), and apply must write exactly the one edited value; tables that cannot be
// read as saved are refused with a message that says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

using Table = std::vector<std::vector<std::string>>;

// Two parts of two objects: names in code page 1251 ("дом", "лес"), one with a comma and a
// quote; values with fractions, some above a thousand, so that every row has decimal
// separators to rewrite.
struct Sheet {
  TempDir folder;
  CacheBuilder builder;
  std::string bytes;
  std::string path;

  Sheet() {
    const std::vector<std::vector<std::string>> names = {{"\xE4\xEE\xEC", "a, \"b\""},
                                                         {"\xEB\xE5\xF1", "object 1"}};
    for (std::size_t k = 0; k < 2; ++k) {
      PartSpec part{.name = "part " + std::to_string(k)};
      for (std::size_t j = 0; j < 2; ++j) {
        ObjectSpec object{.name = names[k][j]};
        for (std::size_t s = 0; s < object.values.size(); ++s) {
          object.values[s] = static_cast<float>(k * 10 + j) + static_cast<float>(s) / 8.0f;
        }
        object.values[0] += 1000.0f;
        part.objects.push_back(object);
      }
      builder.part(part);
    }
    bytes = builder.bytes();
    path = folder.write("cache.bin", bytes);
  }

  // The export as a table of cells: comma-separated, CRLF, RFC 4180 quotes.
  [[nodiscard]] Table exported() const {
    const CliResult result = runCli({"export", path});
    EXPECT_EQ(result.status, 0) << result.err;
    Table table(1);
    std::string cell;
    bool quoted = false;
    const std::string& text = result.out;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const char c = text[i];
      if (quoted) {
        if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          cell += '"';
          ++i;
        } else if (c == '"') {
          quoted = false;
        } else {
          cell += c;
        }
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        table.back().push_back(cell);
        cell.clear();
      } else if (c == '\r') {
        table.back().push_back(cell);
        cell.clear();
        table.emplace_back();
        ++i;
      } else {
        cell += c;
      }
    }
    table.pop_back();
    return table;
  }

  // The file's bytes with the float at offset replaced.
  [[nodiscard]] std::string with(std::int32_t offset, float value) const {
    std::string changed = bytes;
    changed.replace(static_cast<std::size_t>(offset), 4, floatBytes(value));
    return changed;
  }
};

// The Unicode code points of UTF-8 text.
std::vector<char32_t> codePoints(const std::string& text) {
  std::vector<char32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t point = length == 1 ? lead : static_cast<char32_t>(lead & (0x3F >> (length - 1)));
    for (std::size_t n = 1; n < static_cast<std::size_t>(length); ++n) {
      point = point << 6 | (static_cast<unsigned char>(text.at(i + n)) & 0x3F);
    }
    points.push_back(point);
    i += static_cast<std::size_t>(length);
  }
  return points;
}

std::string utf16(const std::string& text, bool bigEndian) {
  std::string out;
  const auto unit = [&](char32_t u) {
    const char high = static_cast<char>(u >> 8);
    const char low = static_cast<char>(u & 0xFF);
    out += bigEndian ? high : low;
    out += bigEndian ? low : high;
  };
  for (const char32_t point : codePoints(text)) {
    if (point >= 0x10000) {
      unit(0xD800 + ((point - 0x10000) >> 10));
      unit(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      unit(point);
    }
  }
  return out;
}

// Code page 1251 for the ASCII and Cyrillic the tables here hold.
std::string cp1251(const std::string& text) {
  std::string out;
  for (const char32_t point : codePoints(text)) {
    if (point < 0x80) {
      out += static_cast<char>(point);
    } else if (point >= 0x410 && point <= 0x44F) {
      out += static_cast<char>(0xC0 + (point - 0x410));
    } else if (point == 0x401 || point == 0x451) {
      out += static_cast<char>(point == 0x401 ? 0xA8 : 0xB8);
    } else {
      throw std::invalid_argument("no such letter in code page 1251");
    }
  }
  return out;
}

enum class Mark { None, Utf8, Utf16Le, Utf16Be };
enum class Encoding { Utf8, Utf16Le, Utf16Be, Cp1251 };
enum class Blank { None, Lines, Separators };

struct SaveStyle {
  char separator = ',';
  bool decimalComma = false;
  bool quoteAll = false;
  std::string lineEnd = "\r\n";
  Blank blank = Blank::None;
  int blankLinesFirst = 0;  // before the header
  Mark mark = Mark::None;
  Encoding encoding = Encoding::Utf8;
};

// The table as a spreadsheet saves it in that style. A value cell takes the decimal comma; a
// cell is quoted when the style quotes all, or when it holds the separator, a quote or a line
// end. Blank rows go before every other row and two at the end.
std::string saved(const Table& table, const SaveStyle& style) {
  const std::string blankRow =
      style.blank == Blank::Separators ? std::string(table[0].size() - 1, style.separator) : "";
  std::string text;
  for (int line = 0; line < style.blankLinesFirst; ++line) {
    text += style.lineEnd;
  }
  for (std::size_t r = 0; r < table.size(); ++r) {
    if (style.blank != Blank::None && r % 2 == 1) {
      text += blankRow + style.lineEnd;
    }
    for (std::size_t c = 0; c < table[r].size(); ++c) {
      std::string cell = table[r][c];
      if (style.decimalComma && r > 0 && c >= 3) {
        std::replace(cell.begin(), cell.end(), '.', ',');
      }
      if (style.quoteAll ||
          cell.find_first_of(std::string{style.separator, '"', '\r', '\n'}) != std::string::npos) {
        std::string quoted = "\"";
        for (const char ch : cell) {
          quoted += ch == '"' ? "\"\"" : std::string(1, ch);
        }
        cell = quoted + "\"";
      }
      text += (c == 0 ? "" : std::string(1, style.separator)) + cell;
    }
    text += style.lineEnd;
  }
  if (style.blank != Blank::None) {
    text += blankRow + style.lineEnd + blankRow + style.lineEnd;
  }
  std::string bytes;
  switch (style.encoding) {
    case Encoding::Utf8:
      bytes = text;
      break;
    case Encoding::Utf16Le:
    case Encoding::Utf16Be:
      bytes = utf16(text, style.encoding == Encoding::Utf16Be);
      break;
    case Encoding::Cp1251:
      bytes = cp1251(text);
      break;
  }
  switch (style.mark) {
    case Mark::None:
      return bytes;
    case Mark::Utf8:
      return "\xEF\xBB\xBF" + bytes;
    case Mark::Utf16Le:
      return "\xFF\xFE" + bytes;
    case Mark::Utf16Be:
      return "\xFE\xFF" + bytes;
  }
  return bytes;
}

// Row 1 of the table is object 0/0, named "дом"; its y, slot 1, is the edited cell.
constexpr std::size_t kEditedRow = 1;
constexpr std::size_t kYColumn = 4;

struct StyleCase {
  std::string what;
  SaveStyle style;
  std::vector<std::string> options;
};

const std::vector<StyleCase> kStyles = {
    {"comma CRLF", {}, {}},
    {"comma LF", {.lineEnd = "\n"}, {}},
    {"comma CR", {.lineEnd = "\r"}, {}},
    {"comma quote all", {.quoteAll = true}, {}},
    {"comma decimal comma in quotes", {.decimalComma = true}, {}},
    {"semicolon decimal comma", {.separator = ';', .decimalComma = true}, {}},
    {"semicolon decimal point", {.separator = ';'}, {}},
    {"semicolon decimal comma quote all",
     {.separator = ';', .decimalComma = true, .quoteAll = true},
     {}},
    {"tab decimal point", {.separator = '\t'}, {}},
    {"tab decimal comma", {.separator = '\t', .decimalComma = true}, {}},
    {"UTF-8 mark comma", {.mark = Mark::Utf8}, {}},
    {"UTF-8 mark semicolon quote all",
     {.separator = ';', .decimalComma = true, .quoteAll = true, .mark = Mark::Utf8},
     {}},
    {"UTF-16 LE mark tab",
     {.separator = '\t', .mark = Mark::Utf16Le, .encoding = Encoding::Utf16Le},
     {}},
    {"UTF-16 BE mark tab decimal comma",
     {.separator = '\t',
      .decimalComma = true,
      .mark = Mark::Utf16Be,
      .encoding = Encoding::Utf16Be},
     {}},
    {"UTF-16 LE mark comma quote all",
     {.quoteAll = true, .mark = Mark::Utf16Le, .encoding = Encoding::Utf16Le},
     {}},
    {"UTF-16 LE told without a mark",
     {.separator = '\t', .encoding = Encoding::Utf16Le},
     {"--encoding", "utf-16"}},
    {"cp1251 semicolon decimal comma",
     {.separator = ';', .decimalComma = true, .encoding = Encoding::Cp1251},
     {"--encoding", "cp1251"}},
    {"cp1251 comma quote all",
     {.quoteAll = true, .encoding = Encoding::Cp1251},
     {"--encoding", "CP1251"}},
    {"UTF-8 told", {.separator = ';'}, {"--encoding", "utf-8"}},
    {"blank lines", {.blank = Blank::Lines}, {}},
    {"rows of commas", {.blank = Blank::Separators}, {}},
    {"rows of semicolons",
     {.separator = ';', .decimalComma = true, .blank = Blank::Separators},
     {}},
    {"rows of tabs UTF-16",
     {.separator = '\t',
      .blank = Blank::Separators,
      .mark = Mark::Utf16Le,
      .encoding = Encoding::Utf16Le},
     {}},
};

void PrintTo(const StyleCase& c, std::ostream* out) {
  *out << c.what;
}

class ApplySavedSheet : public ::testing::TestWithParam<StyleCase> {};

TEST_P(ApplySavedSheet, WritesExactlyTheEditedValue) {
  const StyleCase& c = GetParam();
  const Sheet f;
  Table table = f.exported();
  ASSERT_EQ(table.size(), 5u);
  table[kEditedRow][kYColumn] = "-12.75";
  std::vector<std::string> arguments = {"apply", f.path,
                                        f.folder.write("edits", saved(table, c.style))};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const CliResult result = runCli(arguments);
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_NE(result.out.find("Записано значений: 1"), std::string::npos) << result.out;
  EXPECT_EQ(readWholeFile(f.path), f.with(f.builder.objectValueOffset(0, 0) + 4, -12.75f));
}

INSTANTIATE_TEST_SUITE_P(Styles, ApplySavedSheet, ::testing::ValuesIn(kStyles), CaseName());

struct RefusalCase {
  std::string what;
  // The saved edits, made from the unedited export's table.
  std::function<std::string(Table)> edits;
  std::vector<std::string> options;
  // What the message says, in this order.
  std::vector<std::string> says;
};

// The table with row 1's y replaced, saved in style.
std::function<std::string(Table)> withY(std::string text, SaveStyle style) {
  return [text, style](Table table) {
    table[kEditedRow][kYColumn] = text;
    return saved(table, style);
  };
}

// Semicolons with the decimal point, so that the cell given keeps its spelling.
const SaveStyle kSemicolons{.separator = ';'};

const std::vector<RefusalCase> kRefusals = {
    {"cp1251 without encoding",
     [](const Table& table) {
       return saved(table, {.separator = ';', .decimalComma = true, .encoding = Encoding::Cp1251});
     },
     {},
     {"строка 2", "не в UTF-8", "--encoding cp1251"}},
    {"thousands space",
     withY("1 234,5", kSemicolons),
     {},
     {"строка 2: 0/0: y (слот 1): «1 234,5»", "разделител", "тысяч", "пробел", "1234,5"}},
    {"thousands no-break space",
     withY("1\u00A0234\u00A0567", kSemicolons),
     {},
     {"строка 2: 0/0: y (слот 1)", "тысяч", "неразрывный пробел", "1234567"}},
    {"thousands comma in a comma table",
     withY("1,234.5", {}),
     {},
     {"строка 2: 0/0: y (слот 1): «1,234.5»", "тысяч", "запятая", "1234.5"}},
    {"thousands point with a decimal comma",
     withY("-1.234.567,25", kSemicolons),
     {},
     {"строка 2: 0/0: y (слот 1)", "тысяч", "точка", "-1234567,25"}},
    // Rows are numbered as the spreadsheet numbers them: every record of the file counts, blank
    // ones and those before the header too, and a cell of two lines is one row.
    {"rows numbered after blank lines and a cell of two lines",
     [](Table table) {
       table[1][kYColumn] = "1\n2";
       table[3][kYColumn] = "oops";
       return saved(table, {.lineEnd = "\n", .blank = Blank::Lines, .blankLinesFirst = 1});
     },
     {},
     {"строка 4: 0/0:", "строка 7: 1/0:"}},
    {"rows numbered in UTF-16 after rows of tabs",
     [](Table table) {
       table[3][kYColumn] = "oops";
       return saved(table, {.separator = '\t',
                            .blank = Blank::Separators,
                            .blankLinesFirst = 2,
                            .mark = Mark::Utf16Le,
                            .encoding = Encoding::Utf16Le});
     },
     {},
     {"строка 8: 1/0:"}},
    {"unknown encoding",
     [](const Table& table) { return saved(table, {}); },
     {"--encoding", "koi8-r"},
     {"--encoding", "«koi8-r»"}},
    {"UTF-16 cut within a character",
     [](const Table& table) {
       return saved(table, {.mark = Mark::Utf16Le, .encoding = Encoding::Utf16Le}) + "x";
     },
     {},
     {"UTF-16"}},
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.what;
}

class ApplySheetRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ApplySheetRefusal, TellsWhyWithExit2AndWritesNothing) {
  const RefusalCase& c = GetParam();
  const Sheet f;
  std::vector<std::string> arguments = {"apply", f.path,
                                        f.folder.write("edits", c.edits(f.exported()))};
  arguments.insert(arguments.end(), c.options.begin(), c.options.end());
  const CliResult result = runCli(arguments);
  EXPECT_EQ(result.status, 2);
  std::size_t at = 0;
  for (const std::string& part : c.says) {
    const std::size_t found = result.err.find(part, at);
    ASSERT_NE(found, std::string::npos) << "«" << part << "» in " << result.err;
    at = found + part.size();
  }
  EXPECT_EQ(result.err.find("не совпадает"), std::string::npos) << result.err;
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplySheetRefusal, ::testing::ValuesIn(kRefusals), CaseName());

// A table in code page 1251 is told in one line, whatever its length, not row by row.
TEST(ApplySheet, ATableNotInUtf8IsToldOnce) {
  const Sheet f;
  Table table = f.exported();
  const std::vector<std::string> row = table[1];
  for (int copy = 0; copy < 3000; ++copy) {
    table.push_back(row);
  }
  const CliResult result = runCli(
      {"apply", f.path, f.folder.write("edits", saved(table, {.encoding = Encoding::Cp1251}))});
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 2) << result.err;
  EXPECT_NE(result.err.find("--encoding cp1251"), std::string::npos) << result.err;
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

}  // namespace
}  // namespace zelmora::test
