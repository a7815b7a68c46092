// Many random edits of generated files, each saved through the window's save path and checked
// against the whole file: only the saved slots change, and a block that runs past the end of a
// cut-short file is refused whole, so no file ever grows.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <iostream>
#include <random>

#include "actions/selection.h"
#include "actions/slot_save.h"
#include "model/cache_error.h"
#include "model/cache_file.h"
#include "model/format.h"
#include "model/object_walk.h"
#include "model/part_table.h"
#include "model/value_blocks.h"
#include "tests/support/cache_builder.h"
#include "tests/support/temp_file.h"
#include "text/value_text.h"

namespace zelmora {
namespace {

using test::CacheBuilder;
using test::ObjectSpec;
using test::PartSpec;
using test::TempDir;

// With eight saves in each of 1000 files, a passing run makes 8000 attempts, each counted as saved
// or refused.
constexpr int kFiles = 1000;
constexpr int kSavesPerFile = 8;

// One seeded generator supplies the files, the choices and the texts, so a run can be repeated. An
// added or removed draw shifts every later one.
class RandomEdits {
 public:
  explicit RandomEdits(std::uint32_t seed) : m_random(seed) {}

  // Gives 0 to n - 1; n must be at least 1, or the distribution's range is invalid.
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  bool oneIn(int n) { return below(n) == 0; }
  // Any 32-bit pattern can come out, NaN and the infinities included, so results are compared as
  // bytes and not as floats.
  float anyFloat() { return std::bit_cast<float>(static_cast<std::uint32_t>(m_random())); }
  std::string name() {
    std::string bytes(static_cast<std::size_t>(below(12)), '\0');
    for (char& c : bytes) {
      c = static_cast<char>(below(256));
    }
    return bytes;
  }

  CacheBuilder file() {
    CacheBuilder builder;
    const int parts = 1 + below(5);
    for (int k = 0; k < parts; ++k) {
      PartSpec part{.name = name()};
      for (float& value : part.values) {
        value = anyFloat();
      }
      part.gap = {static_cast<char>(below(256)), static_cast<char>(below(256))};
      // A part may have no objects, which leaves only its own block to save or to cut.
      const int objects = below(5);
      for (int j = 0; j < objects; ++j) {
        ObjectSpec object{.name = name(),
                          .tail = std::string(static_cast<std::size_t>(below(9)), 'T')};
        for (float& value : object.values) {
          value = anyFloat();
        }
        part.objects.push_back(object);
      }
      builder.part(part);
    }
    return builder;
  }

  // The text of a box: unedited, a new value in either decimal separator, or no number.
  std::string boxText(float current) {
    // Of eight draws, one gives no number, three a new value and four the current value's text.
    switch (below(8)) {
      case 0:
        return "не число";
      case 1:
      case 2:
      case 3: {
        std::string text = formatValue(anyFloat());
        std::replace(text.begin(), text.end(), ',', '.');
        return normalizeDecimal(text);
      }
      default:
        return formatValue(current);
    }
  }

 private:
  std::mt19937 m_random;
};

void putSlot(std::string& bytes, std::int32_t offset, float value) {
  const auto at = static_cast<std::size_t>(offset);
  if (bytes.size() < at + 4) {
    bytes.resize(at + 4, '\0');
  }
  bytes.replace(at, 4, test::floatBytes(value));
}

TEST(RandomEdits, OnlyTheSavedSlotsChangeInEveryFile) {
  RandomEdits random(20261222);
  TempDir dir;
  int saves = 0;
  int refused = 0;
  for (int f = 0; f < kFiles; ++f) {
    const CacheBuilder builder = random.file();
    std::string expected = builder.bytes();
    // Some files are cut short inside the values of their last object or, lacking one, of
    // their last part: the block that runs past the end still lists but does not save.
    const bool cut = random.oneIn(4);
    if (cut) {
      const int last = static_cast<int>(builder.specs().size()) - 1;
      const auto& objects = builder.specs().back().objects;
      const std::int32_t block =
          objects.empty() ? builder.partValueOffset(last)
                          : builder.objectValueOffset(last, static_cast<int>(objects.size()) - 1);
      // Keeps 0 to 39 bytes of the block, fewer than either kind of block needs, so the cut always
      // falls short of its end.
      expected.resize(static_cast<std::size_t>(block + random.below(40)));
    }
    const std::size_t cutLength = expected.size();
    const std::string path = dir.write("cache.bin", expected);
    const PartTable table = loadPartTable(path);
    ASSERT_EQ(table.partCount(), static_cast<std::int32_t>(builder.specs().size()));

    // The saves build on one another in the same file. The table is loaded once because a save
    // changes values and not the records it holds, while the values are selected again each time.
    for (int s = 0; s < kSavesPerFile; ++s) {
      const int k = random.below(table.partCount());
      ObjectList objects;
      SaveRecords records{.part = table.entry(k)};
      std::vector<float> current;
      {
        SelectedPart selected = selectPart(path, table, k);
        current.assign(selected.values.begin(), selected.values.end());
        objects = std::move(selected.objects);
      }
      ValueBlockKind kind = ValueBlockKind::Part;
      if (!objects.empty() && random.oneIn(2)) {
        kind = ValueBlockKind::Object;
        // Setting the object switches both the block offset below and the record to be saved; the
        // part's record stays beside it.
        records.object =
            objects[static_cast<std::size_t>(random.below(static_cast<int>(objects.size())))];
        const ObjectValues values = selectObject(path, *records.object);
        current.assign(values.begin(), values.end());
      }
      const std::int32_t block =
          records.object ? records.object->valueOffset : records.part.valueOffset;

      std::vector<SlotText> texts;
      for (const int slot : savedSlots(kind)) {
        texts.push_back({slot, random.boxText(current[static_cast<std::size_t>(slot)])});
      }
      // The whole block must fit, not just the edited slots: a block of 76 bytes at offset 200
      // fits a file of 276 bytes but not one of 275.
      if (block + slotCount(kind) * format::kValueSize > static_cast<std::int64_t>(cutLength)) {
        try {
          // The refusal must come whatever the texts hold, even when the first one is no number.
          static_cast<void>(saveSlotTexts(path, records, texts));
          FAIL() << "file " << f << ", save " << s << ": a block past the end was saved";
        } catch (const CacheError& error) {
          EXPECT_EQ(error.kind(), CacheErrorKind::RecordPastEnd);
        }
        ++refused;
        ASSERT_EQ(test::readWholeFile(path), expected) << "file " << f << ", save " << s;
        continue;
      }
      // The result is the slot of the first text that does not convert. Texts before it are
      // written, it and the later ones are not: with a bad third text, only the first two slots
      // change.
      const std::optional<int> stopped = saveSlotTexts(path, records, texts);
      for (const SlotText& text : texts) {
        if (stopped && text.slot == *stopped) {
          break;
        }
        // The expected value comes from the text, not from the float it was made from, since
        // formatting may round. Every text reached here has converted, so the dereference holds.
        putSlot(expected, slotOffset(block, text.slot), *parseValue(text.text));
      }
      ++saves;
      const std::string after = test::readWholeFile(path);
      if (after.size() != expected.size() || after != expected) {
        FAIL() << "file " << f << ", save " << s << ": bytes outside the saved slots changed";
      }
    }
  }
  std::cout << saves << " random saves in " << kFiles << " files compared whole, " << refused
            << " saves of a cut-short block refused\n";
  // Guards against a run in which no chosen block was cut short, which would pass without testing
  // the refusal.
  EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace zelmora
