// Writes the fuzzers' seed inputs, made by our own test-file builder, value formatter and
// exports: fuzz-seeds <folder> fills <folder>/model, <folder>/value-text and
// <folder>/apply-edits.
#include <bit>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/cli_app.h"
#include "fuzz/apply_cache.h"
#include "tests/properties/damaged_files.h"
#include "text/value_text.h"

namespace {

// The index becomes the file name, so index 3 gives seed-3 and a second run replaces the files of
// the same number. The folder must exist already, since an ofstream creates none.
void writeSeed(const std::filesystem::path& folder, std::size_t index, const std::string& bytes) {
  std::ofstream out(folder / ("seed-" + std::to_string(index)), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Joins hand-written texts, among them broken and borderline numbers, with spellings that
// formatValue itself makes. In the list, one literal is split in two so that its last hex escape
// does not take in the digit 1 after it.
std::vector<std::string> valueTexts() {
  std::vector<std::string> texts = {"1.5",
                                    "2.5.0",
                                    " -1,5e-45 ",
                                    "NaN(0x1)",
                                    "-Inf",
                                    "Infinity",
                                    "12abc",
                                    "0x10",
                                    "1e5",
                                    ",5",
                                    "1,",
                                    "+",
                                    "",
                                    "\xe2\x88\x92"
                                    "1",
                                    "3.4028236e38",
                                    "1e-50",
                                    "  \t42.25x"};
  for (const float value :
       {0.0f, -0.0f, 1.1f, -2.5f, std::numeric_limits<float>::max(),
        std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::infinity()}) {
    texts.push_back(zelmora::formatValue(value));
  }
  // The NaNs are given as bit patterns, because sign and payload matter here and no float literal
  // carries them: the first has an empty payload, the other two have payload bit 0 set.
  for (const std::uint32_t bits : {0x7fc00000u, 0xffc00001u, 0x7f800001u}) {
    texts.push_back(zelmora::formatValue(std::bit_cast<float>(bits)));
  }
  return texts;
}

// The exports of the file apply-edits applies to, in every table and style, and a list of edits.
std::vector<std::string> editsTexts(const std::filesystem::path& scratch) {
  // The scratch file lies in the root, beside the seed folders, so it cannot become a seed itself.
  const std::string path = (scratch / "apply-cache.bin").string();
  {
    // The inner block closes the stream, which flushes it, before runCli opens the same path.
    const std::string bytes = zelmora::fuzz::applyCacheBytes();
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::string> texts;
  // Each entry is the tail of one command line; the empty one exports with no options. Four
  // exports and the hand-written list below make five seeds.
  for (const std::vector<const char*>& style : std::vector<std::vector<const char*>>{
           {}, {"--ru"}, {"--format", "json"}, {"--table", "parts"}}) {
    // argv holds bare pointers, so path must outlive the runCli call.
    std::vector<const char*> argv = {"zelmora-cli", "export", path.c_str()};
    argv.insert(argv.end(), style.begin(), style.end());
    std::ostringstream out;
    std::ostringstream err;
    if (zelmora::cli::runCli(static_cast<int>(argv.size()), argv.data(), out, err) != 0) {
      // main does not catch this, so a failed export ends the run before an apply-edits seed is
      // written.
      throw std::runtime_error("export failed: " + err.str());
    }
    texts.push_back(out.str());
  }
  std::filesystem::remove(path);
  // The two raw literals join into one JSON array: the first opens it, the second closes it. One
  // edit gives its value as text, the other as bits.
  texts.emplace_back(R"([{"address": "0/1", "name": "house \"1\"", "slot": 0, "text": "-1,5"},)"
                     R"( {"address": "1", "slot": 3, "bits": "7fc00001"}])");
  return texts;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz-seeds <folder>\n");
    return 2;
  }
  const std::filesystem::path root = argv[1];
  const std::filesystem::path model = root / "model";
  const std::filesystem::path text = root / "value-text";
  const std::filesystem::path edits = root / "apply-edits";
  // create_directories also makes missing parents and accepts folders that exist. After it the
  // root exists, which editsTexts needs for its scratch file.
  std::filesystem::create_directories(model);
  std::filesystem::create_directories(text);
  std::filesystem::create_directories(edits);

  const std::vector<zelmora::test::DamagedFile> files = zelmora::test::damagedFiles();
  for (std::size_t i = 0; i < files.size(); ++i) {
    writeSeed(model, i, files[i].bytes);
  }
  const std::vector<std::string> texts = valueTexts();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    writeSeed(text, i, texts[i]);
  }
  const std::vector<std::string> editsSeeds = editsTexts(root);
  for (std::size_t i = 0; i < editsSeeds.size(); ++i) {
    writeSeed(edits, i, editsSeeds[i]);
  }
  std::printf("%zu model seeds, %zu value-text seeds, %zu apply-edits seeds\n", files.size(),
              texts.size(), editsSeeds.size());
  return 0;
}
