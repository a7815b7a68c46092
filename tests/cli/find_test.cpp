/*
 * Runs find on small built caches and checks which objects it reports for a box given as three
 * coordinates and a tolerance. Most tests share the cache of positions() and compare the matches,
 * the bounds as bits, the readable text, or the notes about arguments read only in part. The last
 * test calls the command inside the test process instead, because it has to hand in its own output
 * stream and a file system that counts openings. From those two it tells whether matches are
 * written while the search is still running.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>

#include "cli/cli_app.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/case_name.h"
#include "tests/support/failing_file_system.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Each object gets the same name, so the coordinates in slots 0 to 2 are what tells one from
// another.
ObjectSpec at(float x, float y, float z) {
  ObjectSpec object{.name = "o"};
  object.values[0] = x;
  object.values[1] = y;
  object.values[2] = z;
  return object;
}

// Four parts, n = 5 entries; a pass without a match ends at trunc(2415 / 5 * 4) = 1932.
CacheBuilder positions() {
  CacheBuilder builder;
  // Objects 0/0 and 3/1 have equal coordinates, 0/2 differs from them by 1 in z and 3/0 by 0.5 in
  // x. Part c has no objects, so a pass must also get across an empty part.
  builder.part({.name = "a", .objects = {at(1, 2, 3), at(10, 10, 10), at(1, 2, 4)}})
      .part({.name = "b", .objects = {at(-1, -2, -3)}})
      .part({.name = "c"})
      .part({.name = "d", .objects = {at(1.5f, 2, 3), at(1, 2, 3)}});
  return builder;
}

using Matches = std::vector<std::pair<int, int>>;

// The boxes may also carry options such as --part, before or after the four numbers. A match is a
// pair of part and object number.
struct FindCase {
  std::string what;
  std::vector<std::string> boxes;  // X, Y, Z, TOL
  Matches matches;
};

class FindPass : public ::testing::TestWithParam<FindCase> {};

TEST_P(FindPass, ReportsEveryMatchInFileOrder) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", positions().bytes());
  std::vector<std::string> arguments = {"find", "--json", path};
  arguments.insert(arguments.end(), GetParam().boxes.begin(), GetParam().boxes.end());

  const CliResult result = runCli(arguments);

  ASSERT_EQ(result.status, 0) << result.err;
  const nlohmann::json document = result.json();
  // The pairs are kept in the order of the document, so the comparison fails on a wrong order as
  // well as on a missing or repeated match.
  Matches matches;
  for (const nlohmann::json& match : document["matches"]) {
    matches.emplace_back(match["part"].get<int>(), match["object"].get<int>());
  }
  EXPECT_EQ(matches, GetParam().matches);
  // The width is the same for each case, with matches or without and also under --part.
  EXPECT_EQ(document["finalProgressWidth"], 1932);
}

// Bounds are inclusive: with tolerance 1 around z = 3 the object at z = 4 still matches, and
// tolerance 0 finds equal coordinates. A tolerance of -5 around 1 gives a lower bound of 6 and an
// upper one of -4, which no value satisfies. Text without a number counts as 0, so "x", "y", "z"
// with 20 covers -20 to 20 and takes all six objects.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindPass,
    ::testing::Values(FindCase{"exact", {"1", "2", "3", "0"}, {{0, 0}, {3, 1}}},
                      FindCase{
                          "tolerance one", {"1", "2", "3", "1"}, {{0, 0}, {0, 2}, {3, 0}, {3, 1}}},
                      FindCase{"negative coordinates", {"-1", "-2", "-3", "0"}, {{1, 0}}},
                      FindCase{"leading numbers", {"1abc", "2,9", "3.0", "0"}, {{0, 0}, {3, 1}}},
                      FindCase{"negative tolerance", {"1", "2", "3", "-5"}, {}},
                      FindCase{"one part", {"1", "2", "3", "1", "--part", "3"}, {{3, 0}, {3, 1}}},
                      FindCase{"a part without a match", {"--part=1", "1", "2", "3", "1"}, {}},
                      FindCase{"no number is 0",
                               {"x", "y", "z", "20"},
                               {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {3, 0}, {3, 1}}}),
    CaseName{});

TEST(FindCommand, GivesTheBoundsAsBits) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", positions().bytes());

  const nlohmann::json document = runCli({"find", "--json", path, "1", "-2", "0.5", "1"}).json();

  // Each pair is the coordinate minus and plus the tolerance 1: x from 0 to 2, y from -3 to -1, z
  // from -0.5 to 1.5. The -2 must be taken as a coordinate and not as an option.
  EXPECT_EQ(document["bounds"], (nlohmann::json{{"x", {"00000000", "40000000"}},
                                                {"y", {"c0400000", "bf800000"}},
                                                {"z", {"bf000000", "3fc00000"}}}));
}

// The listing of part 0 fails at its second object, so the window has no row for the first
// one either; the search still meets it, and find says so.
TEST(FindCommand, ReportsAMatchTheWindowCannotSelect) {
  // The coordinates equal the ones searched for, so only the bad name length can keep this object
  // out of the matches.
  ObjectSpec broken = at(1, 2, 3);
  broken.nameLength = -1;
  CacheBuilder builder;
  builder.part({.name = "a", .objects = {at(1, 2, 3), broken}})
      .part({.name = "b", .objects = {at(1, 2, 3)}});
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());

  const CliResult listing = runCli({"objects", path, "0"});
  const nlohmann::json document = runCli({"find", "--json", path, "1", "2", "3", "0"}).json();

  EXPECT_EQ(listing.status, 1);
  // Object 0/1 is absent, and the search goes on to part 1 after it.
  EXPECT_EQ(document["matches"],
            (nlohmann::json{{{"part", 0}, {"object", 0}}, {{"part", 1}, {"object", 0}}}));
}

TEST(FindCommand, ReadableFormListsTheMatchesAndTheirCount) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", positions().bytes());

  const CliResult result = runCli({"find", path, "1", "2", "3", "0"});

  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_TRUE(result.err.empty()) << result.err;
  // 40400000 is 3.0, both bounds of z at tolerance 0. The second text runs from the table's header
  // to the count, so no other line may come between.
  for (const char* text :
       {"40400000", "часть  объект\n    0       0\n    3       1\nНайдено: 2\n"}) {
    EXPECT_NE(result.out.find(text), std::string::npos) << text << " in\n" << result.out;
  }
  // The progress bar's width is the window's business; the text form leaves it out.
  EXPECT_EQ(result.out.find("1932"), std::string::npos) << result.out;
  EXPECT_EQ(result.out.find("Ширина"), std::string::npos) << result.out;
}

// err is the whole expected error stream; an empty one means that no note may appear.
struct NoteCase {
  std::string what;
  std::vector<std::string> boxes;  // X, Y, Z, TOL
  std::string err;
};

class FindNotes : public ::testing::TestWithParam<NoteCase> {};

TEST_P(FindNotes, SayWhichTextWasReadOnlyInPart) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", positions().bytes());
  // Both forms must give the same notes on the error stream, which keeps the JSON output
  // parseable.
  for (const bool json : {false, true}) {
    std::vector<std::string> arguments = {"find", path};
    arguments.insert(arguments.end(), GetParam().boxes.begin(), GetParam().boxes.end());
    if (json) {
      arguments.push_back("--json");
    }

    const CliResult result = runCli(arguments);

    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, GetParam().err);
  }
}

// Spaces around a number, a plus sign and a missing leading zero raise no note. A comma or an
// exponent ends the number: "3,5" is read as 3 and "1e5" as 1. The notes follow the order of the
// boxes.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindNotes,
    ::testing::Values(
        NoteCase{"read whole", {"1", "-2.5", " 3.0 ", "+.5"}, ""},
        NoteCase{"decimal comma",
                 {"-666,7", "2", "3", "0"},
                 "zelmora-cli: «-666,7» прочитано как -666\n"},
        NoteCase{"every box",
                 {"1abc", "x", "3,5", "1e5"},
                 "zelmora-cli: «1abc» прочитано как 1\nzelmora-cli: «x» прочитано как 0\n"
                 "zelmora-cli: «3,5» прочитано как 3\nzelmora-cli: «1e5» прочитано как 1\n"},
        NoteCase{"fraction kept",
                 {"1.25;", "2", "3", "0"},
                 "zelmora-cli: «1.25;» прочитано как 1.25\n"}),
    CaseName{});

// Records, at every write it receives, how many bytes came so far and how many times the file
// system had opened a file by then.
class WatchingOutput : public std::streambuf {
 public:
  // Keeps a reference, so the file system must outlive this buffer.
  explicit WatchingOutput(const FailingFileSystem& files) : m_files(files) {}

  // How many openings had been made when half of everything written had arrived.
  [[nodiscard]] int opensAtHalf() const {
    // The byte counts are running totals, so the first entry that reaches half is the moment
    // sought. With totals of 10, 40 and 100 it is the third, as 40 * 2 is below 100. If anything
    // was written, the last entry qualifies; -1 means there was no write.
    for (const auto& [bytes, opens] : m_writes) {
      if (bytes * 2 >= m_bytes) {
        return opens;
      }
    }
    return -1;
  }

 protected:
  // The text itself is dropped. The full count is returned because a smaller one would put the
  // stream into a failed state.
  std::streamsize xsputn(const char*, std::streamsize count) override {
    m_bytes += count;
    m_writes.emplace_back(m_bytes, m_files.calls(FailingFileSystem::Call::Open));
    return count;
  }
  // No put area is set, so single characters arrive here. The null pointer does no harm, as xsputn
  // never reads it, and not_eof keeps the result from signalling failure.
  int_type overflow(int_type c) override {
    static_cast<void>(xsputn(nullptr, 1));
    return traits_type::not_eof(c);
  }

 private:
  const FailingFileSystem& m_files;
  std::streamsize m_bytes = 0;
  std::vector<std::pair<std::streamsize, int>> m_writes;
};

// The parameter is an argument placed before the path: --json, or -- for the readable form.
class FindStreams : public ::testing::TestWithParam<std::string> {};

// Every click of the search opens the file; a pass that held its matches until the end would
// write nothing before its last opening.
TEST_P(FindStreams, WritesTheMatchesWhileTheSearchGoesOn) {
  CacheBuilder builder;
  builder.parts(40, 250);
  const TempDir folder;
  const std::string path = folder.write("cache.bin", builder.bytes());
  FailingFileSystem files;
  WatchingOutput watching(files);
  std::ostream out(&watching);
  std::ostringstream err;
  // The pointers refer to strings owned by the parameter and by path, which both outlive the call.
  const std::vector<const char*> argv = {
      "zelmora-cli", "find", GetParam().c_str(), path.c_str(), "0", "0", "0", "100000"};

  const int status = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err, files);

  ASSERT_EQ(status, 0) << err.str();
  const int opens = files.calls(FailingFileSystem::Call::Open);
  // The cache has 40 * 250 = 10000 objects, so this makes sure there are enough openings for the
  // comparison below to mean something.
  EXPECT_GT(opens, 10000);
  // Half of the output must have arrived before three quarters of the openings, in whole numbers
  // to avoid rounding: with 12000 openings, before the 9000th.
  EXPECT_LT(watching.opensAtHalf() * 4, opens * 3) << watching.opensAtHalf() << " of " << opens;
}

INSTANTIATE_TEST_SUITE_P(Modes, FindStreams, ::testing::Values("--json", "--"));

}  // namespace
}  // namespace zelmora::test
