// A write to stdout that fails is a failure of the command: exit 1 and a message on stderr,
// never exit 0, and the work stops there.
#include <gtest/gtest.h>

#include <algorithm>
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

// Compared as a prefix, so the message may go on after these words, for example with a reason.
const std::string kMessage = "zelmora-cli: не удалось записать в стандартный вывод";

struct OutputCase {
  std::string what;
  Stdout stdoutKind;
  std::vector<std::string> arguments;  // "FILE" stands for a file of 40 parts, 3 objects each
};

class FailedStdout : public ::testing::TestWithParam<OutputCase> {};

TEST_P(FailedStdout, IsExitOneWithAMessage) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", CacheBuilder().parts(40, 3).bytes());
  std::vector<std::string> arguments = GetParam().arguments;
  // Only a word equal to "FILE" as a whole is replaced, so the case names can keep the placeholder
  // while the command gets the real path.
  std::replace(arguments.begin(), arguments.end(), std::string("FILE"), path);

  const CliResult result = runCli(arguments, GetParam().stdoutKind);

  EXPECT_EQ(result.status, 1) << result.err;
  EXPECT_TRUE(result.err.starts_with(kMessage)) << result.err;
  // One line break means one line of message: the failed write must not be reported twice or
  // followed by a second error.
  EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
}

// Crosses the 3 kinds of broken stdout with the 9 commands, 27 cases in all. Each is named after
// the kind and the words of the command, such as "full dump --json FILE".
std::vector<OutputCase> outputCases() {
  const std::vector<std::pair<std::string, Stdout>> kinds = {
      {"full", Stdout::Full}, {"closed", Stdout::Closed}, {"broken pipe", Stdout::BrokenPipe}};
  // The --json run on a missing file has its error object to print on stdout, so that write fails
  // too, and the message expected is the one about stdout. --version covers a command that opens
  // no cache at all.
  const std::vector<std::vector<std::string>> commands = {{"dump", "--json", "FILE"},
                                                          {"dump", "FILE"},
                                                          {"parts", "FILE"},
                                                          {"values", "FILE", "3/1"},
                                                          {"find", "FILE", "0", "0", "0", "100000"},
                                                          {"parts", "--json", "missing.bin"},
                                                          {"export", "FILE"},
                                                          {"export", "FILE", "--json"},
                                                          {"--version"}};
  std::vector<OutputCase> cases;
  for (const auto& [kind, stdoutKind] : kinds) {
    for (const auto& command : commands) {
      std::string what = kind;
      for (const std::string& word : command) {
        what += " " + word;
      }
      cases.push_back({what, stdoutKind, command});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, FailedStdout, ::testing::ValuesIn(outputCases()), CaseName{});

// With descriptor 1 closed, the file the command opens could take its number and receive the
// output; the value is written, and nothing else.
TEST(FailedStdout, ClosedStdoutNeverLandsInTheFile) {
  const CacheBuilder builder = CacheBuilder().parts(2, 2);
  const TempDir folder;
  const std::string before = builder.bytes();
  const std::string path = folder.write("cache.bin", before);

  const CliResult result = runCli({"set", path, "1/1", "2", "2.5"}, Stdout::Closed);

  EXPECT_EQ(result.status, 1);
  EXPECT_TRUE(result.err.starts_with(kMessage)) << result.err;
  std::string expected = before;
  // Slot 2 lies 8 bytes past the object's first value, as each value is a 4-byte float. Comparing
  // the whole file shows that no report text landed anywhere in it.
  expected.replace(static_cast<std::size_t>(builder.objectValueOffset(1, 1) + 8), 4,
                   floatBytes(2.5f));
  EXPECT_EQ(readWholeFile(path), expected);
}

// A stream whose every write fails.
class RefusingOutput : public std::streambuf {
 protected:
  // The buffer has no put area, so the first character already comes here; returning eof makes the
  // stream set its badbit.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

class StopsAtTheFirstFailedWrite : public ::testing::TestWithParam<std::string> {};

TEST_P(StopsAtTheFirstFailedWrite, ReadsFarLessThanTheWholeFile) {
  const TempDir folder;
  const std::string path = folder.write("cache.bin", CacheBuilder().parts(300, 3).bytes());
  // Runs dump inside the test process, where the file system object can count the reads. Each run
  // gets a new one, so the counts don't add up, and no failure is set on it: only the output
  // stream differs between the two runs.
  const auto readsOf = [&](std::ostream& out) {
    FailingFileSystem files;
    std::ostringstream err;
    const std::vector<const char*> argv = {"zelmora-cli", "dump", GetParam().c_str(), path.c_str()};
    const int status = cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err, files);
    return std::make_pair(status, files.calls(FailingFileSystem::Call::Read));
  };
  // The run into a string gives the measure: the number of reads a complete dump takes.
  std::ostringstream whole;
  RefusingOutput refusing;
  std::ostream failing(&refusing);

  const auto [doneStatus, allReads] = readsOf(whole);
  const auto [failedStatus, reads] = readsOf(failing);

  EXPECT_EQ(doneStatus, 0);
  EXPECT_EQ(failedStatus, 1);
  // The failed run must take less than a quarter of the reads: with 400 for the whole file, 99
  // pass and 100 don't. Some reads are allowed because output may be buffered before the first
  // write fails.
  EXPECT_LT(reads * 4, allReads) << reads << " of " << allReads;
}

// "--" ends the options, so this mode is the plain text dump, run through the same command line
// shape as --json.
INSTANTIATE_TEST_SUITE_P(Modes, StopsAtTheFirstFailedWrite, ::testing::Values("--json", "--"));

}  // namespace
}  // namespace zelmora::test
