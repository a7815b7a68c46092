// export's engine in process: the CSV and JSON it writes to the caller's stream, a part that
// does not list told to the listener, and every table read back by apply as no change at all.
#include "batch/export/table_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "batch/apply/apply_batch.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/case_name.h"
#include "tests/support/exported_table.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

class FailedParts : public ExportListener {
 public:
  void failedPart(std::int32_t k, const CacheError& error) override {
    failed.emplace_back(k, error.kind());
  }
  std::vector<std::pair<std::int32_t, CacheErrorKind>> failed;
};

std::string exported(const std::string& path, const TableExport& what, ExportListener& listener) {
  std::ostringstream out;
  exportTable(path, FileSystem::system(), what, out, listener);
  return out.str();
}

// One part "Дом" (code page 1251) of one object whose name needs quoting.
std::string smallFile(const TempDir& folder) {
  PartSpec part{.name = "\xc4\xee\xec"};
  part.values[0] = 0.1f;
  ObjectSpec object{.name = "a,\"b\""};
  object.values[0] = 1.5f;
  object.values[2] = -0.0f;
  part.objects.push_back(object);
  CacheBuilder builder;
  builder.part(part);
  return folder.write("cache.bin", builder.bytes());
}

TEST(TableExport, WritesCsvInBothStylesAndJson) {
  const TempDir folder;
  const std::string path = smallFile(folder);
  FailedParts listener;
  const std::string objects = exported(path, {}, listener);
  EXPECT_EQ(withoutDigests(objects),
            "part,object,name,x,y,z,rot0,rot1,rot2,rot3,size0,size1,size2,separator,size2_0,"
            "size2_1,size2_2\r\n"
            "0,0,\"a,\"\"b\"\"\",1.5,0,-0,0,0,0,0,0,0,0,0,0,0,0\r\n");
  EXPECT_EQ(withoutDigests(
                exported(path, {.table = ValueBlockKind::Part, .style = kRussianStyle}, listener)),
            "part;name;v1;v2;v3;v4;v5;v6;v7;v8;v9;v10;v11;v12;v13;v14;v15;v16;v17;v18;v19\r\n"
            "0;Дом;0,1;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0;0\r\n");
  // The digest is the last column, the same record's the same in every style and format.
  const std::string header = objects.substr(0, objects.find("\r\n"));
  EXPECT_TRUE(header.ends_with(",digest_do_not_edit")) << header;
  const std::string digest = objects.substr(objects.size() - 2 - 25, 25);
  EXPECT_TRUE(digest.starts_with("r")) << objects;
  const std::string russian = exported(path, {.style = kRussianStyle}, listener);
  EXPECT_TRUE(russian.ends_with(";" + digest + "\r\n")) << russian;

  const nlohmann::json document =
      nlohmann::json::parse(exported(path, {.format = ExportFormat::Json}, listener));
  EXPECT_EQ(document["rows"][0]["digest_do_not_edit"], digest);
  EXPECT_EQ(document["columns"].back(), "digest_do_not_edit");
  EXPECT_EQ(document["table"], "objects");
  ASSERT_EQ(document["rows"].size(), 1u);
  EXPECT_EQ(document["rows"][0]["address"], "0/0");
  EXPECT_EQ(document["rows"][0]["name"], "a,\"b\"");
  EXPECT_EQ(document["rows"][0]["x"],
            (nlohmann::json{{"bits", "3fc00000"}, {"text", "1,5"}, {"value", 1.5}}));
  EXPECT_EQ(document["rows"][0]["z"]["bits"], "80000000");
  EXPECT_TRUE(document["errors"].empty());
  EXPECT_TRUE(listener.failed.empty());
}

TEST(TableExport, APartThatDoesNotListIsToldAndTheOthersFollow) {
  CacheBuilder builder;
  builder.parts(1, 2);
  PartSpec broken{.name = "broken"};
  broken.objects.push_back({.name = "o", .nameLength = -5});
  builder.part(broken).parts(1, 1);
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  const std::vector<std::pair<std::int32_t, CacheErrorKind>> partOne = {
      {1, CacheErrorKind::NegativeNameLength}};

  FailedParts csv;
  const std::string table = exported(path, {}, csv);
  EXPECT_EQ(csv.failed, partOne);
  EXPECT_EQ(std::count(table.begin(), table.end(), '\n'), 4);
  EXPECT_NE(table.find("\r\n2,0,object 0,"), std::string::npos) << table;

  FailedParts json;
  const nlohmann::json document =
      nlohmann::json::parse(exported(path, {.format = ExportFormat::Json}, json));
  EXPECT_EQ(json.failed, partOne);
  EXPECT_EQ(document["rows"].size(), 3u);
  ASSERT_EQ(document["errors"].size(), 1u);
  EXPECT_EQ(document["errors"][0]["address"], "1");

  // The part's own values still read: its row is there.
  FailedParts parts;
  const std::string partTable = exported(path, {.table = ValueBlockKind::Part}, parts);
  EXPECT_TRUE(parts.failed.empty());
  EXPECT_NE(partTable.find("\r\n1,broken,"), std::string::npos) << partTable;
}

struct RoundTrip {
  std::string what;
  TableExport table;
};

const std::vector<RoundTrip> kRoundTrips = {
    {"objects csv", {}},
    {"objects csv russian", {.style = kRussianStyle}},
    {"objects json", {.format = ExportFormat::Json}},
    {"parts csv", {.table = ValueBlockKind::Part}},
    {"parts csv russian", {.table = ValueBlockKind::Part, .style = kRussianStyle}},
    {"parts json", {.table = ValueBlockKind::Part, .format = ExportFormat::Json}},
};

class Counted : public ApplyListener {
 public:
  void change(const BatchChange&) override { ++changes; }
  void notApplied(const std::string& line) override { ADD_FAILURE() << line; }
  int changes = 0;
};

class NoChanges : public ApplyListener {
 public:
  void change(const BatchChange& change) override {
    ADD_FAILURE() << "changes " << addressText(change.address) << " slot " << change.slot;
  }
  void notApplied(const std::string& line) override { ADD_FAILURE() << line; }
};

class TableRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// Names and values that need care in every style, over enough parts to be made ahead on
// several threads; changed, one value of the table's kind differs.
std::string carefulFile(ValueBlockKind changed = ValueBlockKind::Object, bool change = false) {
  CacheBuilder builder;
  builder.parts(12, 3);
  PartSpec careful{.name = "a;\"b\",\r\n\\"};
  careful.values[4] = std::numeric_limits<float>::quiet_NaN();
  careful.values[5] = -std::numeric_limits<float>::infinity();
  ObjectSpec object{.name = std::string("x\0\x98y", 4)};
  object.values = {1e-45f, -0.0f, 1e10f, 0.1f, 1.0f / 3.0f};
  careful.objects.push_back(object);
  if (change && changed == ValueBlockKind::Part) {
    careful.values[6] = 42.5f;
  } else if (change) {
    careful.objects[0].values[3] = -7.25f;
  }
  builder.part(careful);
  return builder.bytes();
}

// Its own table applied to a file changes nothing. The table of the changed file is skipped
// row by row, as every row is as exported; without its digests, as a table made by hand, it
// makes the file that file.
TEST_P(TableRoundTrip, AppliedBackTheTableWritesWhatDiffersOnly) {
  const TableExport& what = GetParam().table;
  const TempDir folder;
  const std::string bytes = carefulFile();
  const std::string path = folder.write("cache.bin", bytes);
  const std::string changed = carefulFile(what.table, true);
  const std::string changedPath = folder.write("changed.bin", changed);
  FailedParts listener;
  std::istringstream own(exported(path, what, listener));
  const std::string otherTable = exported(changedPath, what, listener);
  std::istringstream other(otherTable);
  std::istringstream otherByHand(withoutDigests(otherTable));
  ASSERT_TRUE(listener.failed.empty());

  NoChanges noChanges;
  EXPECT_EQ(ApplyBatch(path, FileSystem::system()).run(own, {}, noChanges), 0);
  EXPECT_EQ(ApplyBatch(path, FileSystem::system()).run(other, {}, noChanges), 0);
  EXPECT_EQ(readWholeFile(path), bytes);
  Counted counted;
  EXPECT_EQ(ApplyBatch(path, FileSystem::system()).run(otherByHand, {}, counted), 1);
  EXPECT_EQ(counted.changes, 1);
  EXPECT_EQ(readWholeFile(path), changed);
}

INSTANTIATE_TEST_SUITE_P(Cases, TableRoundTrip, ::testing::ValuesIn(kRoundTrips), CaseName());

}  // namespace
}  // namespace zelmora::test
