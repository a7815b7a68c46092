// diff --json of OLD against NEW, applied to OLD, turns OLD into NEW byte for byte when the two
// differ only in values.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <fstream>
#include <string>

#include "model/format.h"
#include "tests/cli/cli_process.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"

namespace zelmora::test {
namespace {

// Values the window could never type, so the round trip must carry the bits, not the text.
constexpr std::uint32_t kOddBits[] = {0x7fc00001, 0xffbfffff, 0x80000000, 0x00000001,
                                      0x7f800000, 0xff800000, 0x7f7fffff, 0x3eaaaaab};

TEST(DiffApply, ApplyingTheDiffOfTwoFilesThatDifferInValuesMakesThemEqual) {
  std::vector<PartSpec> before = CacheBuilder().parts(4, 6).specs();
  // Names the diff writes as the list shows them, which export would spell otherwise: code page
  // 1251 with a backslash, and a control byte.
  before[1].objects[1].name = "\xEC\xEE\xF1\xF2\\1";
  before[2].name = "part\t2";
  std::vector<PartSpec> after = before;
  std::size_t next = 0;
  const auto odd = [&] { return std::bit_cast<float>(kOddBits[next++ % std::size(kOddBits)]); };
  after[0].values[0] = odd();
  after[3].values[18] = odd();
  for (std::size_t k = 0; k < after.size(); ++k) {
    for (std::size_t j = k % 2; j < after[k].objects.size(); j += 2) {
      for (std::size_t slot = (j + k) % 3; slot < format::kObjectValueCount; slot += 3) {
        // The separator is never written, so a diff there could not be applied.
        if (slot != static_cast<std::size_t>(format::kSeparatorSlot)) {
          after[k].objects[j].values[slot] = odd();
        }
      }
    }
  }
  CacheBuilder oldFile;
  CacheBuilder newFile;
  for (std::size_t k = 0; k < before.size(); ++k) {
    oldFile.part(before[k]);
    newFile.part(after[k]);
  }
  const TempDir folder;
  const std::string oldPath = folder.write("old.bin", oldFile.bytes());
  const std::string newPath = folder.write("new.bin", newFile.bytes());

  const CliResult diff = runCli({"diff", "--json", oldPath, newPath});
  ASSERT_EQ(diff.status, 1) << diff.err;
  ASSERT_GT(diff.json()["changed"].size(), 40u);
  const std::string diffPath = folder.write("diff.json", diff.out);
  const CliResult apply = runCli({"apply", oldPath, diffPath});

  EXPECT_EQ(apply.status, 0) << apply.err << apply.out;
  EXPECT_TRUE(readWholeFile(oldPath) == readWholeFile(newPath));
  EXPECT_EQ(runCli({"diff", oldPath, newPath}).status, 0);
}

}  // namespace
}  // namespace zelmora::test
