// export: the tables' columns, the spelling of names and values in each style, the JSON
// document, a part that does not list, and failed writes.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <sstream>

#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/exported_table.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// One part of two objects whose names and values need care in every style.
CacheBuilder careful() {
  // The bytes are written as escapes, so the name does not depend on the encoding of this source.
  // The Russian parts table below must turn them into «Дом».
  PartSpec part{.name = "\xc4\xee\xec"};  // "Дом" in code page 1251
  part.values[0] = 0.1f;
  // The comma and the quotes force CSV quoting with each quote doubled, and the backslash must
  // come out as \x5c.
  ObjectSpec first{.name = "a,\"b\"\\"};
  // Slots 0 to 5 each test one spelling: a fraction, a zero that keeps its sign, an exponent, NaN,
  // an infinity, and the smallest float, written 1e-45.
  first.values = {1.5f,
                  -0.0f,
                  1e10f,
                  std::numeric_limits<float>::quiet_NaN(),
                  -std::numeric_limits<float>::infinity(),
                  std::numeric_limits<float>::denorm_min()};
  // Slot 10 is the separator column, after x, y, z, four rot and three size columns.
  first.values[10] = 7.0f;
  part.objects.push_back(first);
  // The length 4 is needed because a plain C string would end at the zero byte. The bytes are x,
  // 0, 0x98 and y; code page 1251 has no character for 0x98, so it is escaped like the zero.
  part.objects.push_back({.name = std::string("x\0\x98y", 4)});
  CacheBuilder builder;
  builder.part(part);
  return builder;
}

// Splits at line feeds only, so a CSV line keeps its carriage return and the expected rows end in
// \r. A final line feed adds no empty line, which lets the tests count rows by size().
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> result;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    result.push_back(line);
  }
  return result;
}

TEST(Export, ObjectsCsvHasTheColumnsAndTheShortestTextsWithThePoint) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", careful().bytes());
  const CliResult result = runCli({"export", path});
  ASSERT_EQ(result.status, 0) << result.err;
  const std::vector<std::string> rows = lines(withoutDigests(result.out));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0],
            "part,object,name,x,y,z,rot0,rot1,rot2,rot3,size0,size1,size2,separator,size2_0,"
            "size2_1,size2_2\r");
  // The -0 keeps its sign, and the 7 stands in the separator column after four zeros, for slots 6
  // to 9.
  EXPECT_EQ(rows[1], "0,0,\"a,\"\"b\"\"\\x5c\",1.5,-0,1e+10,NaN,-Inf,1e-45,0,0,0,0,7,0,0,0\r");
  EXPECT_EQ(rows[2], "0,1,x\\x00\\x98y,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r");
}

TEST(Export, RussianStyleWritesSemicolonsAndTheDecimalComma) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", careful().bytes());
  const CliResult result = runCli({"export", "--ru", path});
  ASSERT_EQ(result.status, 0) << result.err;
  // With the semicolon between cells, 1,5 needs no quotes. The name is still quoted because it
  // holds quotes itself, and 1e+10 has no point to replace.
  EXPECT_EQ(lines(withoutDigests(result.out))[1],
            "0;0;\"a,\"\"b\"\"\\x5c\";1,5;-0;1e+10;NaN;-Inf;1e-45;0;0;0;0;7;0;0;0\r");
  const CliResult parts = runCli({"export", path, "--table", "parts", "--ru"});
  ASSERT_EQ(parts.status, 0) << parts.err;
  // Only the beginnings are compared, since the parts table goes on with further columns.
  EXPECT_TRUE(lines(parts.out)[0].starts_with("part;name;v1;v2;v3;v4;")) << parts.out;
  EXPECT_TRUE(lines(parts.out)[1].starts_with("0;Дом;0,1;0;")) << parts.out;
}

TEST(Export, JsonRowsHoldAValueObjectPerColumn) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", careful().bytes());
  const CliResult result = runCli({"export", path, "--format", "json"});
  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = result.json();
  EXPECT_EQ(document["table"], "objects");
  ASSERT_EQ(document["rows"].size(), 2u);
  const nlohmann::json& row = document["rows"][0];
  EXPECT_EQ(row["address"], "0/0");
  // The name has the same \x5c escape as in CSV but no doubled quotes; quoting is left to JSON.
  EXPECT_EQ(row["name"], "a,\"b\"\\x5c");
  // The text has the decimal comma even without --ru, while value is a JSON number. The bits are
  // the float in hexadecimal: 1.5 is 3fc00000.
  EXPECT_EQ(row["x"], (nlohmann::json{{"bits", "3fc00000"}, {"text", "1,5"}, {"value", 1.5}}));
  // JSON has no NaN, so value is null and only text and bits can tell what the slot holds.
  EXPECT_EQ(row["rot0"]["value"], nullptr);
  EXPECT_EQ(row["rot0"]["text"], "NaN");
  EXPECT_EQ(row["separator"]["bits"], "40e00000");
  EXPECT_TRUE(document["errors"].empty());
  const CliResult parts = runCli({"export", "--json", "--table", "parts", path});
  // The shortest text of the float nearest 0.1, not the 17 digits of its double.
  EXPECT_EQ(parts.json()["rows"][0]["v1"]["value"].dump(), "0.1");
}

TEST(Export, APartThatDoesNotListIsReportedAndTheOthersFollow) {
  CacheBuilder builder;
  builder.parts(1, 1);
  PartSpec broken{.name = "broken"};
  // The negative length stops the listing of part 1, which sits between two readable parts, so the
  // test also shows that reading resumes after it.
  broken.objects.push_back({.name = "o", .nameLength = -5});
  builder.part(broken).parts(1, 1);
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  const CliResult csv = runCli({"export", path});
  // One unreadable part does not fail the export: the status stays 0 and the part is named on the
  // error stream. The three lines are the header and one object each from parts 0 and 2.
  EXPECT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(lines(csv.out).size(), 3u);
  EXPECT_NE(csv.err.find("часть 1 не прочитана"), std::string::npos) << csv.err;
  const CliResult json = runCli({"export", "--json", path});
  EXPECT_EQ(json.json()["rows"].size(), 2u);
  EXPECT_EQ(json.json()["errors"][0]["address"], "1");
  EXPECT_EQ(json.json()["errors"][0]["error"]["kind"], "negative-name-length");
}

TEST(Export, WritesToOutAndFailsLoudlyWhenOutCannotBeWritten) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", careful().bytes());
  const std::string out = (folder.path() / "out.csv").string();
  const CliResult written = runCli({"export", path, "-o", out});
  EXPECT_EQ(written.status, 0) << written.err;
  EXPECT_EQ(written.out, "");
  // The file must hold exactly what the same export prints without -o, digests included.
  EXPECT_EQ(readWholeFile(out), runCli({"export", path}).out);
  // Large enough that the output fails while parts are still being read: the failure is the
  // output's, told once, and no part is blamed for it.
  const std::string large = folder.write("large.bin", CacheBuilder().parts(40, 100).bytes());
  for (const char* format : {"csv", "json"}) {
    // The two targets fail at different moments: /dev/full opens but refuses the data written to
    // it, while the other path lies in a folder that does not exist and cannot be opened.
    for (const std::string& target :
         {std::string("/dev/full"), (folder.path() / "no" / "out.csv").string()}) {
      const CliResult failed = runCli({"export", large, "--format", format, "-o", target});
      // A failed output ends with status 1, apart from the 2 given for wrong arguments.
      EXPECT_EQ(failed.status, 1) << format << " " << target;
      EXPECT_EQ(lines(failed.err).size(), 1u) << failed.err;
      EXPECT_TRUE(failed.err.starts_with("zelmora-cli: не уда")) << failed.err;
      EXPECT_NE(failed.err.find(target), std::string::npos) << failed.err;
    }
  }
}

// --part: the rows of that part alone, as the whole table has them.
TEST(Export, PartKeepsTheRowsOfOnePart) {
  const TempDir folder;
  CacheBuilder builder;
  builder.parts(3, 2);
  const std::string path = folder.write("cache.bin", builder.bytes());

  const std::vector<std::string> whole = lines(runCli({"export", path}).out);
  const CliResult one = runCli({"export", path, "--part", "1"});
  // This run also covers the joined spelling --part=2, where the one above passes the number as
  // its own argument.
  const CliResult parts = runCli({"export", path, "--table", "parts", "--json", "--part=2"});
  // Parts are numbered from 0, so with three parts the number 3 is the first one past the end.
  const CliResult past = runCli({"export", path, "--part", "3"});

  ASSERT_EQ(one.status, 0) << one.err;
  // The expected rows are taken from the whole table: its header, then the lines that begin with
  // "1,". The comma matters, as a bare 1 would also match a part 10.
  std::vector<std::string> expected = {whole.front()};
  std::copy_if(whole.begin(), whole.end(), std::back_inserter(expected),
               [](const std::string& line) { return line.starts_with("1,"); });
  // Header and two objects. Without this check a filter that found nothing would compare the
  // header alone.
  EXPECT_EQ(expected.size(), 3u);
  EXPECT_EQ(lines(one.out), expected);
  ASSERT_EQ(parts.status, 0) << parts.err;
  ASSERT_EQ(parts.json()["rows"].size(), 1u);
  EXPECT_EQ(parts.json()["rows"][0]["address"], "2");
  EXPECT_EQ(past.status, 2);
  EXPECT_TRUE(past.out.empty()) << past.out;
  EXPECT_TRUE(past.err.starts_with("zelmora-cli: --part: части 3 нет: частей в файле 3"))
      << past.err;
}

TEST(Export, RefusesUnknownTablesAndFormats) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", careful().bytes());
  // The last case leaves out the file's path. In each case nothing may reach the output, so a
  // refused call cannot be mistaken for an empty table.
  for (const auto& arguments :
       std::vector<std::vector<std::string>>{{"export", path, "--table", "things"},
                                             {"export", path, "--format", "xml"},
                                             {"export"}}) {
    const CliResult result = runCli(arguments);
    EXPECT_EQ(result.status, 2) << arguments.back();
    EXPECT_EQ(result.out, "");
  }
}

}  // namespace
}  // namespace zelmora::test
