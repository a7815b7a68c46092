// apply of rows in any order: the same file and the same problems, told in the order the rows
// come, as apply of the same rows in file order, over more rows than one block checked ahead
// and with objects whose names are too long for a record to be read in one short read.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

using nlohmann::json;

constexpr int kParts = 30;
constexpr int kObjectsEach = 100;

// The generated file, with every 13th object under a long name.
struct ReorderedFile {
  TempDir folder;
  std::vector<PartSpec> specs = CacheBuilder().parts(kParts, kObjectsEach).specs();
  std::string bytes;
  std::string path;

  ReorderedFile() {
    for (std::size_t k = 0; k < specs.size(); ++k) {
      for (std::size_t j = k % 13; j < specs[k].objects.size(); j += 13) {
        specs[k].objects[j].name = std::string(150, 'n') + std::to_string(j);
      }
    }
    bytes = built(specs);
    path = folder.write("cache.bin", bytes);
  }
  static std::string built(const std::vector<PartSpec>& parts) {
    CacheBuilder builder;
    for (const PartSpec& part : parts) {
      builder.part(part);
    }
    return builder.bytes();
  }
  // The file with the x of the object on row i of the export set to i + 7.
  [[nodiscard]] std::string edited() const {
    std::vector<PartSpec> parts = specs;
    std::size_t i = 0;
    for (PartSpec& part : parts) {
      for (ObjectSpec& object : part.objects) {
        object.values[0] = static_cast<float>(i++ + 7);
      }
    }
    return built(parts);
  }
};

// An edits document of one format: its rows can be edited and put in another order.
class EditRows {
 public:
  virtual ~EditRows() = default;
  [[nodiscard]] virtual std::size_t size() const = 0;
  // Row i's x becomes i + 7; a bad row gets a wrong name, or an x that is no value.
  virtual void edit(std::size_t i) = 0;
  virtual void misname(std::size_t i) = 0;
  virtual void spoil(std::size_t i) = 0;
  // The rows in the order given: order[n] is the row that comes n-th.
  [[nodiscard]] virtual std::string text(const std::vector<std::size_t>& order) const = 0;
  // What a problem calls the n-th row: "строка 2" for the first row under the header.
  [[nodiscard]] virtual std::string where(std::size_t n) const = 0;
};

class CsvRows : public EditRows {
 public:
  explicit CsvRows(const std::string& exported) {
    std::size_t start = 0;
    for (std::size_t end; (end = exported.find("\r\n", start)) != std::string::npos;
         start = end + 2) {
      m_lines.push_back(exported.substr(start, end - start));
    }
    m_header = m_lines.front();
    m_lines.erase(m_lines.begin());
  }
  [[nodiscard]] std::size_t size() const override { return m_lines.size(); }
  void edit(std::size_t i) override { replaceCell(i, 3, std::to_string(i + 7)); }
  void misname(std::size_t i) override { replaceCell(i, 2, "wrong"); }
  void spoil(std::size_t i) override { replaceCell(i, 3, "oops"); }
  [[nodiscard]] std::string text(const std::vector<std::size_t>& order) const override {
    std::string joined = m_header + "\r\n";
    for (const std::size_t i : order) {
      joined += m_lines[i] + "\r\n";
    }
    return joined;
  }
  [[nodiscard]] std::string where(std::size_t n) const override {
    return "строка " + std::to_string(n + 2);
  }

 private:
  void replaceCell(std::size_t i, int cell, const std::string& text) {
    std::string& line = m_lines[i];
    std::size_t from = 0;
    for (int c = 0; c < cell; ++c) {
      from = line.find(',', from) + 1;
    }
    line.replace(from, line.find(',', from) - from, text);
  }

  std::string m_header;
  std::vector<std::string> m_lines;
};

class JsonRows : public EditRows {
 public:
  explicit JsonRows(const std::string& exported) : m_document(json::parse(exported)) {}
  [[nodiscard]] std::size_t size() const override { return m_document["rows"].size(); }
  void edit(std::size_t i) override { m_document["rows"][i]["x"]["value"] = i + 7; }
  void misname(std::size_t i) override { m_document["rows"][i]["name"] = "wrong"; }
  void spoil(std::size_t i) override { m_document["rows"][i]["x"]["text"] = "oops"; }
  [[nodiscard]] std::string text(const std::vector<std::size_t>& order) const override {
    json document = m_document;
    document["rows"] = json::array();
    for (const std::size_t i : order) {
      document["rows"].push_back(m_document["rows"][i]);
    }
    return document.dump();
  }
  [[nodiscard]] std::string where(std::size_t n) const override {
    return "элемент " + std::to_string(n + 1);
  }

 private:
  json m_document;
};

// The problem lines of apply's stderr, in the order told.
std::vector<std::string> problemLines(const std::string& err, const std::string& whereWord) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = err.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = err.substr(start, end - start);
    if (line.find(whereWord + " ") != std::string::npos) {
      lines.push_back(line);
    }
  }
  return lines;
}

struct OrderCase {
  std::string what;
  std::vector<std::string> exportOptions;
  std::function<std::unique_ptr<EditRows>(const std::string&)> rows;
  std::string whereWord;
};

class ApplyOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(ApplyOrder, ShuffledRowsGiveTheFileAndTheProblemsOfRowsInFileOrder) {
  const OrderCase& c = GetParam();
  const ReorderedFile f;
  std::vector<std::string> exportWords = {"export", f.path};
  exportWords.insert(exportWords.end(), c.exportOptions.begin(), c.exportOptions.end());
  const CliResult exported = runCli(exportWords);
  ASSERT_EQ(exported.status, 0) << exported.err;
  const std::unique_ptr<EditRows> rows = c.rows(exported.out);
  ASSERT_EQ(rows->size(), static_cast<std::size_t>(kParts * kObjectsEach));
  for (std::size_t i = 0; i < rows->size(); ++i) {
    rows->edit(i);
  }
  std::vector<std::size_t> fileOrder(rows->size());
  std::iota(fileOrder.begin(), fileOrder.end(), 0);
  std::vector<std::size_t> shuffled = fileOrder;
  std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(23));
  const auto applied = [&](const std::string& name, const std::vector<std::size_t>& order) {
    const std::string copy = f.folder.write(name + ".bin", f.bytes);
    const CliResult result = runCli({"apply", copy, f.folder.write(name, rows->text(order))});
    return std::pair(result, readWholeFile(copy));
  };

  const auto [inFileOrder, fileOrderBytes] = applied("ordered", fileOrder);
  const auto [inShuffledOrder, shuffledBytes] = applied("shuffled", shuffled);

  ASSERT_EQ(inFileOrder.status, 0) << inFileOrder.err;
  ASSERT_EQ(inShuffledOrder.status, 0) << inShuffledOrder.err;
  EXPECT_TRUE(fileOrderBytes == f.edited());
  EXPECT_TRUE(shuffledBytes == fileOrderBytes);

  // A row that is both has one problem: its name refuses it before its cells are read.
  std::vector<bool> bad(rows->size());
  for (std::size_t i = 0; i < rows->size(); i += 97) {
    rows->misname(i);
    bad[i] = true;
  }
  for (std::size_t i = 5; i < rows->size(); i += 89) {
    rows->spoil(i);
    bad[i] = true;
  }
  const auto [badInFileOrder, badFileOrderBytes] = applied("bad-ordered", fileOrder);
  const auto [badShuffled, badShuffledBytes] = applied("bad-shuffled", shuffled);

  EXPECT_EQ(badInFileOrder.status, 2);
  EXPECT_EQ(badShuffled.status, 2);
  EXPECT_TRUE(badFileOrderBytes == f.bytes && badShuffledBytes == f.bytes);
  // Each problem of the rows in file order, told where the shuffled rows put its row.
  std::vector<std::size_t> placeOf(rows->size());
  for (std::size_t n = 0; n < shuffled.size(); ++n) {
    placeOf[shuffled[n]] = n;
  }
  std::vector<std::pair<std::size_t, std::string>> expected;
  const std::vector<std::string> told = problemLines(badInFileOrder.err, c.whereWord);
  ASSERT_EQ(told.size(), static_cast<std::size_t>(std::count(bad.begin(), bad.end(), true)))
      << badInFileOrder.err;
  for (std::string line : told) {
    std::size_t i = 0;
    while (i < rows->size() && line.find(rows->where(i) + ":") == std::string::npos) {
      ++i;
    }
    ASSERT_LT(i, rows->size()) << line;
    line.replace(line.find(rows->where(i)), rows->where(i).size(), rows->where(placeOf[i]));
    expected.emplace_back(placeOf[i], line);
  }
  std::sort(expected.begin(), expected.end());
  std::vector<std::string> expectedLines;
  for (const auto& [place, line] : expected) {
    expectedLines.push_back(line);
  }
  EXPECT_EQ(problemLines(badShuffled.err, c.whereWord), expectedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ApplyOrder,
    ::testing::Values(OrderCase{"csv",
                                {},
                                [](const std::string& text) -> std::unique_ptr<EditRows> {
                                  return std::make_unique<CsvRows>(text);
                                },
                                "строка"},
                      OrderCase{"json",
                                {"--format", "json"},
                                [](const std::string& text) -> std::unique_ptr<EditRows> {
                                  return std::make_unique<JsonRows>(text);
                                },
                                "элемент"}),
    CaseName());

}  // namespace
}  // namespace zelmora::test
