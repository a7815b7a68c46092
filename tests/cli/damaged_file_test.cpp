// Every command begins with the open flow, so a file that does not open is every command's
// error: exit 1, the error object in JSON mode, the message on stderr otherwise.
#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "batch/json_writer.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

struct Damage {
  std::string what;
  // Writes the file into the folder and returns its path.
  std::function<std::string(const TempDir&)> make;
  std::string kind;
};

std::string built(const TempDir& folder, const CacheBuilder& builder) {
  return folder.write("cache.bin", builder.bytes());
}

const std::vector<Damage> kDamages = {
    {"missing", [](const TempDir& f) { return (f.path() / "absent.bin").string(); }, "cannot-open"},
    // "папка" in code page 1251, as such paths come: bytes that are no UTF-8.
    {"missing with a cp1251 path",
     [](const TempDir& f) { return (f.path() / "\xEF\xE0\xEF\xEA\xE0\xFF.bin").string(); },
     "cannot-open"},
    {"negative part name length",
     [](const TempDir& f) {
       return built(f, CacheBuilder().parts(1, 1).part({.name = "p", .nameLength = -1}));
     },
     "negative-name-length"},
    {"size leading before the file",
     [](const TempDir& f) { return built(f, CacheBuilder().part({.name = "p", .size = -100})); },
     "negative-offset"},
    {"size beyond 2 GiB",
     [](const TempDir& f) {
       return built(
           f, CacheBuilder().part({.name = "p", .size = std::numeric_limits<std::int32_t>::max()}));
     },
     "offset-overflow"},
    {"3000 parts",
     [](const TempDir& f) {
       const std::string path = (f.path() / "cache.bin").string();
       writeUniformCache(path, 3000, 0);
       return path;
     },
     "capacity-exceeded"},
};

const std::vector<std::vector<std::string>> kCommands = {
    {"parts"},
    {"objects", "FILE", "0"},
    {"values", "FILE", "0"},
    {"values", "FILE", "0/0"},
    {"set", "FILE", "0", "1", "5"},
    {"set", "FILE", "0/0", "1", "5"},
    {"find", "FILE", "0", "0", "0", "1"},
    {"dump"},
};

// The command with --json or not, and the file path in place of FILE (or last).
std::vector<std::string> commandLine(std::vector<std::string> command, bool json,
                                     const std::string& path) {
  if (json) {
    command.insert(command.begin() + 1, "--json");
  }
  const auto file = std::find(command.begin(), command.end(), "FILE");
  if (file == command.end()) {
    command.push_back(path);
  } else {
    *file = path;
  }
  return command;
}

class DamagedFile : public ::testing::TestWithParam<std::tuple<Damage, std::vector<std::string>>> {
};

TEST_P(DamagedFile, IsTheCommandsErrorWithItsKind) {
  const auto& [damage, command] = GetParam();
  const TempDir folder;
  const std::string path = damage.make(folder);
  const bool exists = std::filesystem::exists(path);
  const std::string before = exists ? readWholeFile(path) : "";

  const CliResult json = runCli(commandLine(command, true, path));
  const CliResult text = runCli(commandLine(command, false, path));

  EXPECT_EQ(json.status, 1) << json.err;
  const nlohmann::json document = json.json();
  ASSERT_EQ(document.size(), 1u) << json.out;
  EXPECT_EQ(document["error"]["kind"], damage.kind);
  ASSERT_TRUE(document["error"]["message"].is_string());
  EXPECT_EQ(text.status, 1);
  EXPECT_TRUE(text.out.empty()) << text.out;
  // stderr has the path's bytes as they are; the JSON text has U+FFFD for those that are no
  // UTF-8.
  const std::string message = document["error"]["message"].get<std::string>();
  EXPECT_EQ(validUtf8(text.err), "zelmora-cli: " + message + "\n");
  EXPECT_EQ(message.find("\xEF\xBF\xBD") != std::string::npos,
            damage.what.find("cp1251") != std::string::npos)
      << message;
  if (exists) {
    EXPECT_EQ(readWholeFile(path), before);
  }
}

std::string damageCaseName(
    const ::testing::TestParamInfo<std::tuple<Damage, std::vector<std::string>>>& info) {
  std::string name = std::get<0>(info.param).what;
  for (const std::string& word : std::get<1>(info.param)) {
    name += "_" + word;
  }
  std::erase_if(name, [](char c) { return std::isalnum(static_cast<unsigned char>(c)) == 0; });
  return name + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFile,
                         ::testing::Combine(::testing::ValuesIn(kDamages),
                                            ::testing::ValuesIn(kCommands)),
                         damageCaseName);

}  // namespace
}  // namespace zelmora::test
