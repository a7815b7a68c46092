#include "actions/slot_save.h"

#include <gtest/gtest.h>

#include <bit>
#include <fstream>
#include <memory>
#include <optional>
#include <vector>

#include "actions/open_file.h"
#include "actions/selection.h"
#include "model/cache_error.h"
#include "tests/support/cache_builder.h"
#include "tests/support/cache_error_kind.h"
#include "tests/support/case_name.h"
#include "tests/support/temp_file.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::ObjectSpec;
using test::readWholeFile;
using test::TempDir;

std::vector<SlotText> objectTexts(const char* text) {
  std::vector<SlotText> texts;
  for (const int slot : savedSlots(ValueBlockKind::Object)) {
    texts.push_back({slot, text});
  }
  return texts;
}

// Opens path as the open flow does and lists part 0: the records a save of its object 0 uses.
SaveRecords objectRecords(const std::string& path) {
  const OpenedFile opened = openFile(path);
  SelectedPart selected = selectPart(path, opened.table, 0);
  return {.part = opened.table.entry(0), .object = selected.objects.at(0)};
}

struct EndCase {
  const char* what;
  std::optional<std::int32_t> nameLength;  // of the object, instead of its name's
  std::int64_t cutAfter;                   // the file ends this many bytes after the block start
  std::optional<std::int64_t> refusedAt;   // the slot the save is refused at, from the block start
};

class BlockAtTheEnd : public ::testing::TestWithParam<EndCase> {};

// Only a block wholly inside the file is saved: one that the end of the file cuts short, starts
// at the end or starts beyond it is refused before anything is written, and the file never
// grows.
TEST_P(BlockAtTheEnd, IsSavedOnlyWhollyInsideTheFile) {
  const EndCase& c = GetParam();
  CacheBuilder builder;
  builder.part({.name = "p", .objects = {ObjectSpec{.name = "o", .nameLength = c.nameLength}}});
  const std::int64_t blockStart = c.nameLength
                                      ? builder.objectOffset(0, 0) + std::int64_t{8} + *c.nameLength
                                      : builder.objectValueOffset(0, 0);
  const auto cut = static_cast<std::size_t>(std::min<std::int64_t>(
      blockStart + c.cutAfter, static_cast<std::int64_t>(builder.bytes().size())));
  const std::string bytes = builder.bytesCutAt(cut);
  TempDir dir;
  const std::string path = dir.write("cache.bin", bytes);
  const SaveRecords records = objectRecords(path);
  ASSERT_EQ(records.object->valueOffset, blockStart);

  const std::vector<SlotText> texts = objectTexts("1");
  if (!c.refusedAt) {
    EXPECT_EQ(saveSlotTexts(path, records, texts), std::nullopt);
    EXPECT_EQ(readWholeFile(path).size(), bytes.size());
    EXPECT_EQ(readWholeFile(path).substr(static_cast<std::size_t>(blockStart), 4),
              test::floatBytes(1.0f));
    return;
  }
  try {
    static_cast<void>(saveSlotTexts(path, records, texts));
    FAIL() << "the save went through";
  } catch (const CacheError& error) {
    EXPECT_EQ(error.kind(), CacheErrorKind::RecordPastEnd);
    EXPECT_EQ(error.where(), blockStart + *c.refusedAt);
    EXPECT_NE(std::string(error.what()).find("за концом файла"), std::string::npos);
  }
  EXPECT_EQ(readWholeFile(path), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, BlockAtTheEnd,
    ::testing::Values(EndCase{"block ending at the end", std::nullopt, 56, std::nullopt},
                      EndCase{"block cut short", std::nullopt, 22, 20},
                      EndCase{"block starting at the end", std::nullopt, 0, 0},
                      EndCase{"block starting one byte past the end", std::nullopt, -1, 0},
                      EndCase{"name length two gigabytes past the end", 2'000'000'000, 0, 0}),
    test::CaseName());

struct ShownCase {
  const char* what;
  bool checkShown;  // the texts carry the bits their slots were shown with
  int otherSlot;    // where another program writes otherValue before the save
  std::optional<float> otherValue;
  bool saved;
};

class ShownValues : public ::testing::TestWithParam<ShownCase> {};

// A save that was shown the values writes only while the file still holds them, bit for bit; a
// save that was shown nothing (the command line's set) writes over whatever is there.
TEST_P(ShownValues, RefuseTheSaveWhenAnotherProgramChangedOne) {
  const ShownCase& c = GetParam();
  CacheBuilder builder;
  builder.parts(1, 1);
  TempDir dir;
  const std::string path = dir.write("cache.bin", builder.bytes());
  const SaveRecords records = objectRecords(path);
  const ObjectValues shown = selectObject(path, *records.object);
  std::string before = builder.bytes();
  const auto other = static_cast<std::size_t>(builder.objectValueOffset(0, 0) + 4 * c.otherSlot);
  if (c.otherValue) {
    before.replace(other, 4, test::floatBytes(*c.otherValue));
    dir.write("cache.bin", before);
  }

  std::vector<SlotText> texts = objectTexts("1");
  if (c.checkShown) {
    for (SlotText& text : texts) {
      text.shownBits = std::bit_cast<std::uint32_t>(shown[static_cast<std::size_t>(text.slot)]);
    }
  }
  if (!c.saved) {
    EXPECT_THROW(static_cast<void>(saveSlotTexts(path, records, texts)), RecordChanged);
    EXPECT_EQ(readWholeFile(path), before);
    return;
  }
  EXPECT_EQ(saveSlotTexts(path, records, texts), std::nullopt);
  EXPECT_EQ(readWholeFile(path).substr(other, 4), test::floatBytes(1.0f));
}

INSTANTIATE_TEST_SUITE_P(
    Saves, ShownValues,
    // Slot 0 of the builder's first object holds 0, which -0 equals as a number.
    ::testing::Values(ShownCase{"shown and unchanged", true, 2, std::nullopt, true},
                      ShownCase{"shown and changed", true, 2, 5000.0f, false},
                      ShownCase{"shown and changed to minus zero", true, 0, -0.0f, false},
                      ShownCase{"nothing shown and changed", false, 2, 5000.0f, true}),
    test::CaseName());

// Another program rewrites the file with other records in the instant between the open and the
// save's own opening, so the save's read-write opening already sees the new layout.
class RewritingFileSystem : public FileSystem {
 public:
  explicit RewritingFileSystem(std::string layout) : m_layout(std::move(layout)) {}

  std::unique_ptr<PlatformFile> open(const std::string& path, OpenMode mode) override {
    if (mode == OpenMode::ReadWrite) {
      std::ofstream(path, std::ios::binary | std::ios::trunc) << m_layout;
    }
    return FileSystem::system().open(path, mode);
  }

 private:
  std::string m_layout;
};

TEST(StaleRecords, ASaveIntoAFileRewrittenSinceTheOpenWritesNothing) {
  CacheBuilder opened;
  opened.parts(2, 2);
  CacheBuilder rewritten;
  rewritten.part({.name = "a longer first name"}).parts(1, 2);
  TempDir dir;
  const std::string path = dir.write("cache.bin", opened.bytes());
  const SaveRecords records = objectRecords(path);

  RewritingFileSystem fileSystem(rewritten.bytes());
  EXPECT_THROW(static_cast<void>(saveSlotTexts(path, records, objectTexts("1"), fileSystem)),
               RecordChanged);
  EXPECT_EQ(readWholeFile(path), rewritten.bytes());
}

}  // namespace
}  // namespace zelmora
