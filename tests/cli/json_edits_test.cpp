// The JSON forms of apply's edits: what each form's elements become wherever the blocks they are
// read in end, and the refusals of documents that no form has (too deep, a text or an element
// too long to hold, not JSON), with or without a byte order mark, in text and with --json.
#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "batch/apply/edit_blocks.h"
#include "batch/apply/edits.h"
#include "batch/apply/json_scan.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_on_disk.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// An absent text gives "-" and a present one stands between quote marks, so an empty text, «»,
// stays distinct from a missing one in the expected lines.
std::string optionalText(const std::optional<std::string_view>& text) {
  return text ? "«" + std::string(*text) + "»" : "-";
}

// A row with every spelling of every cell.
std::string rowText(const RowEdit& row) {
  std::string text = row.address + " " + optionalText(row.name) +
                     (row.nameSpelling == NameSpelling::Displayed ? " shown" : "");
  // Cells keep the order the reader gave them, so comparing lines checks that order too. A cell of
  // slot 2 with nothing but a text reads " | 2 text «-3,5» bits - number -".
  for (const CellEdit& cell : row.cells) {
    text += " | " + std::to_string(cell.slot) + " text " + optionalText(cell.text) + " bits " +
            optionalText(cell.bits) + " number " + optionalText(cell.number);
  }
  return text;
}

// What the sink still reads of a row its checks ahead hold.
std::string checkedText(const RowEdit& row) {
  // A row handed over after its check is held to its address and slots alone; its name and values
  // are taken from the text stored at the check. Slots 3, 0 and 1 of object 0/1 give "0/1 3 0 1".
  std::string text = row.address;
  for (const CellEdit& cell : row.cells) {
    text += " " + std::to_string(cell.slot);
  }
  return text;
}

// Each row, problem and list left as one line. The checks ahead take the first rows of each
// block, so that rows come both ways, and are held to their contract.
class RecordingSink : public EditSink {
 public:
  class Checks : public Ahead {
   public:
    // Accepts rows until kTaken texts are held, then says no to the next one and stores nothing of
    // it. That no is final: another call on the same object fails the test, which holds the reader
    // to stopping its checks at the first refusal.
    bool check(const RowEdit& row) override {
      EXPECT_FALSE(m_refused) << "a row checked after a check said no";
      if (m_texts.size() == kTaken) {
        m_refused = true;
        return false;
      }
      // Both texts become strings of this object's own here, because the cells are views of text
      // held elsewhere and the row seen later in row() is not relied on for names or values.
      m_texts.push_back(rowText(row));
      m_checked.push_back(checkedText(row));
      return true;
    }
    // The text of the next row checked, which row must be.
    std::string taken(const RowEdit& row) {
      // Hands back the stored texts one a call, in the order they were checked, so a row skipped
      // or swapped shows up wherever its address or slots differ from the checked ones.
      EXPECT_LT(m_next, m_texts.size()) << "more rows taken than checked";
      // EXPECT_LT lets the test go on after it fails, so this return keeps the indexing below
      // inside the vectors.
      if (m_next == m_texts.size()) {
        return "";
      }
      EXPECT_EQ(checkedText(row), m_checked[m_next]);
      return m_texts[m_next++];
    }

   private:
    // Small, so that a block of more than five rows uses both ways: the first five come through
    // taken(), the rest are worded straight from the row.
    static constexpr std::size_t kTaken = 5;
    std::vector<std::string> m_texts;
    std::vector<std::string> m_checked;
    // The index of the next checked row to be handed over; it moves on in taken() and stays within
    // m_texts.
    std::size_t m_next = 0;
    bool m_refused = false;
  };

  // Each call makes a new Checks, so the count of five starts again with it. The caller owns the
  // object.
  std::unique_ptr<Ahead> ahead() override { return std::make_unique<Checks>(); }
  // A null ahead means that the row was not checked and its text is made here. The cast holds
  // because ahead() makes nothing but Checks.
  void row(const RowEdit& row, Ahead* ahead) override {
    lines.push_back(std::string(row.whereWord) + " " + std::to_string(row.whereNumber) + ": " +
                    (ahead != nullptr ? static_cast<Checks*>(ahead)->taken(row) : rowText(row)));
  }
  // The " ! " where a row has ": " keeps a problem from passing for a row in the comparisons.
  void problem(const char* whereWord, std::int64_t whereNumber,
               const std::string& message) override {
    lines.push_back(std::string(whereWord) + " " + std::to_string(whereNumber) + " ! " + message);
  }
  void notApplied(const std::string& list, std::int64_t count) override {
    lines.push_back("left " + list + " " + std::to_string(count));
  }

  // What was reported, in the order of the calls, until readJson moves it out.
  std::vector<std::string> lines;
};

// The lines the edits give, and the message of the failure that stopped them, if one did.
struct Read {
  std::vector<std::string> lines;
  // Empty when the document was read to its end.
  std::string failure;
};

// Turns an exception into text instead of letting it end the test, so that a failure and the
// elements handed over before it can be checked together.
Read readJson(const std::string& document) {
  std::istringstream in(document);
  // Made outside the try block, so the lines recorded before a throw outlive it.
  RecordingSink sink;
  Read read;
  try {
    readEdits(in, sink);
  } catch (const std::exception& error) {
    read.failure = error.what();
  }
  read.lines = std::move(sink.lines);
  return read;
}

struct FormCase {
  std::string what;
  std::string document;
  std::vector<std::string> lines;
};

// Elements are numbered from 1 in all forms. In a list, slot 19 is read and 20 is refused, as are
// "1" in quotes and 1.0. Export cells follow the text order of their keys, not their place in the
// document: rot0, x, y give slots 3, 0, 1, and v10 comes before v2, giving 9 and 1. Numbers keep
// their spelling, as 1.50 does, and a null value counts as absent. A diff row takes its name from
// "old" and just the bits of "newValue"; lists such as "renamed" are reported by their count,
// empty ones not at all.
const std::vector<FormCase> kFormCases = {
    {"list of edits",
     R"([{"address": "1/0", "slot": 2, "text": "-3,5"},
         {"name": "n\"\\\u00e9", "bits": "7f800000", "slot": 18, "address": "0"}])",
     {"элемент 1: 1/0 - | 2 text «-3,5» bits - number -",
      "элемент 2: 0 «n\"\\é» | 18 text - bits «7f800000» number -"}},
    {"list elements that hold no edit",
     R"([7, {"slot": 1, "text": "5"}, {"address": 3, "slot": 1, "text": "5"},
         {"address": "0", "slot": "1", "text": "5"}, {"address": "0", "slot": 1.0, "text": "5"},
         {"address": "0", "slot": 1, "text": 5}, {"address": "0", "slot": 20, "bits": "0"},
         {"address": "0", "slot": 19, "bits": "0"}])",
     {"элемент 1 ! ожидается объект {\"address\", \"slot\", \"text\" или \"bits\"}",
      "элемент 2 ! нет адреса \"address\" (строка «P» или «P/J»)",
      "элемент 3 ! нет адреса \"address\" (строка «P» или «P/J»)",
      "элемент 4 ! нет номера слота \"slot\" (только десятичные цифры)",
      "элемент 5 ! нет номера слота \"slot\" (только десятичные цифры)",
      "элемент 6 ! нет нового значения: \"text\" или \"bits\"",
      "элемент 7 ! нет номера слота \"slot\" (только десятичные цифры)",
      "элемент 8: 0 - | 19 text - bits «0» number -"}},
    {"a key given twice counts as its last value",
     R"([{"address": "0", "slot": 1, "text": "5", "address": 4},
         {"address": 4, "slot": 1, "text": "5", "text": "6", "address": "1"}])",
     {"элемент 1 ! нет адреса \"address\" (строка «P» или «P/J»)",
      "элемент 2: 1 - | 1 text «6» bits - number -"}},
    {"export rows take their cells in the order of the column names",
     R"({"table": "objects", "columns": ["part", "x"], "rows": [
         {"address": "0/1", "name": "o", "x": {"bits": "3fc00000", "text": "1,5", "value": 1.50},
          "rot0": {"value": null, "text": "0", "extra": "e"}, "y": {}},
         {"address": "2", "v10": {"value": -0.0}, "v2": {"bits": "00000000"}}],
       "errors": [{"address": "7", "error": {"kind": "k", "message": "m"}}]})",
     {"элемент 1: 0/1 «o» | 3 text «0» bits - number - | 0 text «1,5» bits «3fc00000» number "
      "«1.50» | 1 text - bits - number -",
      "элемент 2: 2 - | 9 text - bits - number «-0.0» | 1 text - bits «00000000» number -"}},
    {"export rows whose keys are no columns of their table",
     R"({"rows": [{"address": "0/0", "y": 1, "x": {}}, {"address": "0/0", "zz": {}, "v1": {}},
                  {"address": "0", "x": {}}, {"name": "n", "x": {}}, [],
                  {"address": "0/0", "x": 5, "x": {"text": "1"}}]})",
     {"элемент 1 ! «y» не является столбцом значения объекта",
      "элемент 2 ! «v1» не является столбцом значения объекта",
      "элемент 3 ! «x» не является столбцом значения части",
      "элемент 4 ! нет адреса \"address\" (строка «P» или «P/J»)",
      "элемент 5 ! ожидается строка таблицы export",
      "элемент 6: 0/0 - | 0 text «1» bits - number -"}},
    {"a diff document",
     R"({"old": "a.bin", "new": "b.bin",
         "changed": [{"old": {"address": "1/1", "name": "o\tb"}, "new": {"address": "1/1"},
                      "slot": 5, "meaning": "rot2", "oldValue": {"bits": "00000000"},
                      "newValue": {"bits": "3f000000", "text": "0,5"}, "difference": 0.5},
                     {"old": {"address": "1"}, "slot": 2, "newValue": {"text": "1"}},
                     {"old": "1", "slot": 2, "newValue": {"bits": "3f000000"}}],
         "renamed": [{"old": {"address": "0/0"}}, {"old": {"address": "0/1"}}],
         "added": [{"new": {"address": "1/2"}}], "removed": [], "failed": [],
         "summary": {"parts": {"changed": 1, "added": 0}, "objects": {"changed": 1}}})",
     {"элемент 1: 1/1 «o\tb» shown | 5 text - bits «3f000000» number -",
      "элемент 2 ! нет \"slot\" или \"newValue\" с \"bits\"",
      "элемент 3 ! нет записи \"old\" с адресом и именем", "left renamed 2", "left added 1"}},
};

class JsonForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(JsonForms, ReadEachElementIntoItsRowOrItsProblem) {
  const FormCase& c = GetParam();
  const Read read = readJson(c.document);
  EXPECT_EQ(read.failure, "");
  // Whole lists are compared, so a line too many, too few or out of order fails as well as a wrong
  // one.
  EXPECT_EQ(read.lines, c.lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonForms, ::testing::ValuesIn(kFormCases), CaseName());

// Names that hold every byte the scanner must not take for the document's own: quotes escaped
// behind runs of backslashes, brackets and commas, escapes of the Unicode kind.
std::string trickyName(int i) {
  // The pieces are JSON source, not what they decode to. The first is \"},{\" in the document and
  // "},{" once decoded, which would look like one element's end and the next one's start to a
  // scanner that missed the escapes.
  const std::string pieces[] = {"\\\"},{\\\"", "\\\\", "[,]", "{\\\\\\\"}", "\\u00e9\\/", ",\\\"]"};
  std::string name = "r" + std::to_string(i);
  for (int j = 0; j < i % 7; ++j) {
    name += pieces[static_cast<std::size_t>(i + j) % std::size(pieces)];
  }
  return name;
}

// A list of edits of many blocks, blanks between its tokens or not, with the elements' ends at
// every place of the 64-byte words the scanner reads.
std::string manyEdits(int count, const std::string& blank) {
  std::string document = "[" + blank;
  for (int i = 0; i < count; ++i) {
    if (i > 0) {
      document += "," + blank;
    }
    // The text has i % 70 digits, 0 to 69, so it can outgrow a 64-byte word and the elements' ends
    // drift across the words. The slot, i % 19, stays within 0 to 18. The test below works out its
    // expected lines by the same formulas, so the two must change together.
    document += "{\"address\":" + blank + "\"" + std::to_string(i) + "\"," + blank + "\"name\":\"" +
                trickyName(i) + "\",\"slot\":" + std::to_string(i % 19) + ",\"text\":\"" +
                std::string(static_cast<std::size_t>(i % 70), '1') + "\"}";
  }
  return document + blank + "]";
}

// A name as the parser decodes it: only the escapes of trickyName.
std::string decoded(const std::string& escaped) {
  // Expects each backslash to have a character after it; one at the very end would send the
  // reading past the text.
  std::string text;
  for (std::size_t at = 0; at < escaped.size(); ++at) {
    if (escaped[at] != '\\') {
      text += escaped[at];
    } else if (escaped[++at] == 'u') {
      text += "é";
      // Here at stands on the u; four steps reach the last digit and the loop's own step goes past
      // it.
      at += 4;
    } else {
      text += escaped[at];
    }
  }
  return text;
}

TEST(JsonEdits, EveryElementIsFoundWhereverTheBlocksEnd) {
  // The second round puts all four kinds of JSON blank between tokens, which also moves the
  // elements to other offsets.
  for (const std::string blank : {"", " \r\n\t"}) {
    const int count = 40000;
    const std::string document = manyEdits(count, blank);
    // With a smaller document few elements would meet a block's end, and the test would pass
    // without trying what it is about.
    ASSERT_GT(document.size(), 6 * kBlockBytes);

    const Read read = readJson(document);

    EXPECT_EQ(read.failure, "");
    // Stops here on a wrong count, since the loop below indexes the lines by element.
    ASSERT_EQ(read.lines.size(), static_cast<std::size_t>(count));
    // Looks at 41 of the 40000 lines. The step 997 shares no factor with 6, 7, 19 or 70, so the
    // samples vary in pieces, slot and text length.
    for (int i = 0; i < count; i += 997) {
      const std::string name = decoded(trickyName(i));
      EXPECT_EQ(read.lines[static_cast<std::size_t>(i)],
                "элемент " + std::to_string(i + 1) + ": " + std::to_string(i) + " «" + name +
                    "» | " + std::to_string(i % 19) + " text «" +
                    std::string(static_cast<std::size_t>(i % 70), '1') + "» bits - number -");
    }
  }
}

// A value placed at every offset of the 64-byte words and found to end where it does.
TEST(JsonEdits, AValueEndsAtItsCommaWhateverItsPlaceInTheWords) {
  const std::vector<std::string> values = {
      R"({"a": "\\", "b": [1, {"c": "]}"}]})",
      R"("\"\\\\\"")",
      R"("x\\\\\\\"],")",
      R"([[], {}, "\\"])",
      "12.5e-3",
      R"({"k": "a string longer than one word, with , and ] in it"})"};
  for (const std::string& value : values) {
    // Offsets 0 to 129 carry the value's start over two whole words and into a third.
    for (std::size_t offset = 0; offset < 130; ++offset) {
      const std::string bytes = std::string(offset, ' ') + value + " ,\"after\"]";
      const ValueEnd end = findValueEnd(bytes, 0, true, {1 << 10, 1 << 12});
      EXPECT_EQ(end.kind, ValueEnd::Kind::Ended) << value << " at " << offset;
      // The end is the comma's index, past the blank behind the value. For 12.5e-3 at offset 0,
      // seven bytes long, the blank is at 7 and the comma at 8.
      EXPECT_EQ(end.at, offset + value.size() + 1) << value << " at " << offset;
    }
  }
}

struct FailureCase {
  std::string what;
  std::string document;
  // A part of the message is enough; it is searched for, not compared whole.
  std::string failure;
  std::size_t linesBefore;  // the elements handed over before it
};

// Plain digits need no escapes, so the length in the document is also the length of the text.
std::string longString(std::size_t length) {
  return std::string(length, '7');
}

// The offsets in the cases below count on its 40 bytes. It must also stay above them: strings at
// namespace scope are built in the order they are defined, and the cases copy this one.
const std::string kEdit = R"({"address": "0", "slot": 1, "text": "5"})";

// Bytes count from 0 and the document's own bracket is level 1, so in a run of [ the fifth, at
// byte 4, is refused. Behind "[" and kEdit a comma is at byte 41 and the next element opens at 43,
// which puts the third bracket of its "n" at 67, on level 5. Two edits without a comma between
// them hand over nothing, while a comma before the closing bracket leaves the first edit read.
const std::vector<FailureCase> kFailureCases = {
    {"brackets 100000 deep", std::string(100000, '['),
     "элемент 1 правок: у байта 4 скобки вложены глубже, чем в любой форме правок (больше 4 "
     "уровней)",
     0},
    {"an edit one level too deep", "[" + kEdit + R"(, {"address": "0", "n": [[[1]]]}])",
     "элемент 2 правок: у байта 67 скобки вложены глубже", 1},
    {"an export cell one level too deep", R"({"rows": [{"address": "0/0", "x": {"text": {}}}]})",
     "элемент 1 правок: у байта 43 скобки вложены глубже", 0},
    {"a value of the document too deep", R"({"summary": {"a": {"b": {"c": {}}}}})",
     "правки: у байта 30 скобки вложены глубже", 0},
    {"a text longer than a record",
     "[" + kEdit + R"(, {"address": "0", "slot": 1, "text": ")" + longString(kLongestRecord + 1) +
         "\"}]",
     "элемент 2 правок: текст в кавычках у байта 79 длиннее 1048576 байт", 1},
    {"a key longer than a record", R"({")" + longString(kLongestRecord + 1) + R"(": 1})",
     "правки: текст в кавычках у байта 1 длиннее 1048576 байт", 0},
    {"an element longer than two records",
     "[" + kEdit + ", {" +
         [] {
           // 200000 keys of 12 bytes make 2400000, above the 2097152 an element may have, while no
           // single text comes near its own limit.
           std::string keys;
           for (int i = 0; i < 200000; ++i) {
             keys += "\"k\": 12345, ";
           }
           return keys;
         }() +
         "\"k\": 1}]",
     "элемент 2 правок: значение у байта 43 длиннее 2097152 байт", 1},
    {"brackets too deep in an element too long",
     "[" + kEdit + ", [[[[" + std::string(3 * kLongestRecord, '1') + "]]]]]",
     "элемент 2 правок: у байта 46 скобки вложены глубже", 1},
    {"a missing comma", "[" + kEdit + " " + kEdit + "]",
     "правки — не документ JSON: ошибка разбора у байта 42", 0},
    {"a comma before the end", "[" + kEdit + ",]", "ошибка разбора у байта 42", 1},
    {"a list cut short", R"({"rows": [)", "ошибка разбора у байта 10", 0},
    {"a bracket of the other kind", "[" + kEdit + "}", "ошибка разбора у байта 41", 1},
    {"something after the document", "[" + kEdit + "] x", "ошибка разбора у байта 43", 1},
    {"a key that is no text", R"({rows: []})", "ошибка разбора у байта 1", 0},
    {"bytes that are not UTF-8",
     "[" + kEdit + R"(, {"address": "0", "name": ")" + "\xFF" + R"("}])", "ошибка разбора у байта",
     1},
};

class JsonFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(JsonFailures, StopTheReadingAfterTheElementsBefore) {
  const FailureCase& c = GetParam();
  const Read read = readJson(c.document);
  EXPECT_NE(read.failure.find(c.failure), std::string::npos) << read.failure;
  EXPECT_EQ(read.lines.size(), c.linesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, JsonFailures, ::testing::ValuesIn(kFailureCases), CaseName());

TEST(JsonEdits, ATextAsLongAsARecordIsReadAndOneByteMoreIsNot) {
  // The limit itself is still allowed: 1048576 bytes are read, 1048577 are not.
  for (const std::size_t length : {kLongestRecord, kLongestRecord + 1}) {
    const Read read =
        readJson(R"([{"address": "0", "slot": 1, "text": ")" + longString(length) + "\"}]");
    EXPECT_EQ(read.lines.size(), length == kLongestRecord ? 1u : 0u) << length;
    EXPECT_EQ(read.failure.empty(), length == kLongestRecord) << read.failure;
  }
}

// A failure deep in a document of many blocks names its element among all of the list's.
TEST(JsonEdits, AFailureInALaterBlockNamesItsElementAndByte) {
  const std::string edits = manyEdits(30000, "");
  // The list's closing bracket is cut off and the comma takes its place, at edits.size() - 1. Four
  // brackets follow inside the list's own, so the fourth is on level 5, at edits.size() + 3.
  const std::string document = edits.substr(0, edits.size() - 1) + ",[[[[]]]]]";
  const Read read = readJson(document);
  EXPECT_EQ(read.lines.size(), 30000u);
  EXPECT_EQ(read.failure, "элемент 30001 правок: у байта " + std::to_string(edits.size() + 3) +
                              " скобки вложены глубже, чем в любой форме правок (больше 4 "
                              "уровней)");
}

using Files = CacheOnDisk;

const std::string kByteOrderMark = "\xEF\xBB\xBF";

TEST(JsonEdits, AByteOrderMarkBeforeTheDocumentIsSkipped) {
  const Files f;
  const std::string exported = runCli({"export", f.path, "--format", "json"}).out;
  // The text 2,5 and the bits 40200000 are the same float, so both documents must leave the same
  // bytes.
  for (const std::string& document :
       {kByteOrderMark + R"([{"address": "0/1", "slot": 0, "text": "2,5"}])",
        kByteOrderMark + "\r\n " + R"([{"address": "0/1", "slot": 0, "bits": "40200000"}])"}) {
    // Each round needs a fresh copy, because apply changes the file it is given.
    const std::string copy = f.folder.write("copy.bin", f.bytes);
    const CliResult result = runCli({"apply", copy, f.edits(document)});
    EXPECT_EQ(result.status, 0) << result.err;
    std::string expected = f.bytes;
    // The four bytes of slot 0 of object 0/1 are all that may differ; comparing whole files
    // catches a write anywhere else.
    expected.replace(static_cast<std::size_t>(f.builder.objectValueOffset(0, 1)), 4,
                     floatBytes(2.5f));
    EXPECT_EQ(readWholeFile(copy), expected);
  }
  // An export applied to its own file changes no value, so the mark is tried on the export form
  // without any write.
  const CliResult unchanged = runCli({"apply", f.path, f.edits(kByteOrderMark + exported)});
  EXPECT_EQ(unchanged.status, 0) << unchanged.err;
  EXPECT_NE(unchanged.out.find("Нечего менять"), std::string::npos);
  // The mark's first byte before anything else is no mark.
  const CliResult cut = runCli({"apply", f.path, f.edits("\xEF\xBB[]")});
  EXPECT_EQ(cut.status, 2);
  EXPECT_NE(cut.err.find("не похожи"), std::string::npos) << cut.err;
}

struct RefusedCase {
  std::string what;
  std::string edits;
  // Looked for both in the plain error output and in the problem that --json prints.
  std::string problem;
};

// The forms and the stages of refusal are mixed on purpose: JSON and CSV that cannot be read, and
// a well-formed edit of a part the file lacks. The long text has 2097152 digits, so its element is
// over the element limit too, but the message expected is the text's, at its opening quote, byte
// 37.
const std::vector<RefusedCase> kRefusedCases = {
    {"json that does not parse", R"({"rows": [)", "ошибка разбора у байта 10"},
    {"brackets too deep", std::string(100000, '['), "скобки вложены глубже"},
    {"a text too long", R"([{"address": "0", "slot": 1, "text": ")" + longString(1 << 21) + "\"}]",
     "текст в кавычках у байта 37 длиннее 1048576 байт"},
    {"csv with a quote left open", "part,name\r\n0,\"part 0\r\n", "кавычка не закрыта"},
    {"csv of no known column", "part,name,bogus\r\n", "неизвестный столбец «bogus»"},
    {"a row with a problem", R"([{"address": "9", "slot": 1, "text": "5"}])", "части 9 нет"},
};

class RefusedWithJson : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedWithJson, PrintsTheErrorObjectWithEveryProblemAndExits2) {
  const RefusedCase& c = GetParam();
  const Files f;
  const CliResult text = runCli({"apply", f.path, f.edits(c.edits)});
  EXPECT_EQ(text.status, 2);
  EXPECT_NE(text.err.find(c.problem), std::string::npos) << text.err.substr(0, 500);

  const CliResult json = runCli({"apply", "--json", f.path, f.edits(c.edits)});
  EXPECT_EQ(json.status, 2);
  const nlohmann::json document = json.json();
  EXPECT_EQ(document["error"]["kind"], "refused");
  // Must stop the test when it fails, since the first problem is read next.
  ASSERT_EQ(document["problems"].size(), 1u) << json.out.substr(0, 500);
  EXPECT_NE(document["problems"][0].get<std::string>().find(c.problem), std::string::npos)
      << json.out.substr(0, 500);
  // Checked after both runs: a refusal leaves the file as it was, byte for byte.
  EXPECT_EQ(readWholeFile(f.path), f.bytes);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedWithJson, ::testing::ValuesIn(kRefusedCases), CaseName());

// A text that is no value is quoted by its first 60 characters, however long it is.
TEST(JsonEdits, ALongTextIsQuotedShortInItsProblem) {
  const Files f;
  // The letter takes two bytes in UTF-8, so this text tells a limit in characters from one in
  // bytes.
  const std::string cyrillic = [] {
    std::string text;
    for (int i = 0; i < 500; ++i) {
      text += "я";
    }
    return text;
  }();
  for (const std::string& text : {std::string(100000, 'x'), cyrillic}) {
    const CliResult result = runCli(
        {"apply", f.path, f.edits(R"([{"address": "0/0", "slot": 1, "text": ")" + text + "\"}]")});
    EXPECT_EQ(result.status, 2);
    // Sixty characters are 60 bytes of x but 120 of the Cyrillic letter.
    const std::string quoted = "«" + text.substr(0, text[0] == 'x' ? 60 : 120) + "…»";
    EXPECT_NE(result.err.find(quoted + " не является значением"), std::string::npos)
        << result.err.substr(0, 500);
    // Bounds the whole output, so the long text cannot be repeated in full elsewhere in it.
    EXPECT_LT(result.err.size(), 400u);
  }
}

}  // namespace
}  // namespace zelmora::test
