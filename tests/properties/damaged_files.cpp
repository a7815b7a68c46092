/*
 * Generates the damaged files that the session tests run on. damagedFiles gathers three groups:
 * files built to sit at a limit, a small file with one size or name length replaced, and the same
 * small file cut at every length. Every damage starts from fresh, undamaged bytes, so a file from
 * the last two groups has exactly one thing wrong with it.
 */
#include "tests/properties/damaged_files.h"

#include <cstdint>
#include <limits>
#include <utility>

#include "model/format.h"
#include "tests/support/cache_builder.h"

namespace zelmora::test {
namespace {

constexpr std::int32_t kHostileValues[] = {0,
                                           1,
                                           -1,
                                           4,
                                           7,
                                           -12,
                                           std::numeric_limits<std::int32_t>::max(),
                                           std::numeric_limits<std::int32_t>::min(),
                                           std::numeric_limits<std::int32_t>::max() - 100};

CacheBuilder smallFile() {
  // Packs awkward but well-formed content into few bytes: a non-ASCII name, an empty one, one with
  // a zero byte inside, a tail, and NaN, subnormal and infinite values. It stays small because
  // addCuts makes one file for each of its bytes.
  PartSpec first{.name = "Часть"};
  first.values[0] = std::numeric_limits<float>::quiet_NaN();
  first.values[1] = std::numeric_limits<float>::denorm_min();
  first.objects.push_back({.name = "a", .tail = "xyz"});
  first.objects.push_back({.name = std::string("b\0c", 3)});
  first.objects[0].values[10] = -std::numeric_limits<float>::infinity();
  CacheBuilder builder;
  builder.part(first).part({.name = ""}).parts(1, 2);
  return builder;
}

// Overwrites the int32 at offset in bytes.
std::string withInt32(std::string bytes, std::int32_t offset, std::int32_t value) {
  // bytes is a copy, so the caller's undamaged bytes serve for the next value too.
  bytes.replace(static_cast<std::size_t>(offset), 4, int32Bytes(value));
  return bytes;
}

void addFieldDamage(std::vector<DamagedFile>& files) {
  const CacheBuilder builder = smallFile();
  const std::string bytes = builder.bytes();
  // Pairs a label with the offset of an int32 field. Three parts and four objects with two fields
  // each give 14 entries.
  std::vector<std::pair<std::string, std::int32_t>> fields;
  for (int k = 0; k < static_cast<int>(builder.specs().size()); ++k) {
    const std::string part = "part " + std::to_string(k);
    fields.emplace_back(part + " size", builder.partOffset(k));
    fields.emplace_back(part + " name length",
                        builder.partOffset(k) + format::kNameLengthFieldOffset);
    for (int j = 0;
         j < static_cast<int>(builder.specs()[static_cast<std::size_t>(k)].objects.size()); ++j) {
      const std::string object = part + " object " + std::to_string(j);
      fields.emplace_back(object + " size", builder.objectOffset(k, j));
      fields.emplace_back(object + " name length",
                          builder.objectOffset(k, j) + format::kNameLengthFieldOffset);
    }
  }
  // With nine values for each of the 14 fields, this adds 126 files.
  for (const auto& [field, offset] : fields) {
    for (const std::int32_t value : kHostileValues) {
      files.push_back({field + " " + std::to_string(value), withInt32(bytes, offset, value)});
    }
  }
}

void addCuts(std::vector<DamagedFile>& files) {
  const std::string bytes = smallFile().bytes();
  // Starts with the empty file and ends one byte short of the full one, so each field is also cut
  // in its middle.
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    files.push_back({"cut at " + std::to_string(length), bytes.substr(0, length)});
  }
}

void addEdges(std::vector<DamagedFile>& files) {
  CacheBuilder wellFormed;
  wellFormed.parts(3, 2);
  files.push_back({"well formed", wellFormed.bytes()});
  // Works on a copy, so wellFormed itself gets no trailing bytes.
  files.push_back({"trailing seven", CacheBuilder(wellFormed).trailing(int32Bytes(7)).bytes()});

  CacheBuilder manyObjects;
  manyObjects.parts(1, 1500);
  files.push_back({"1500 objects in one part", manyObjects.bytes()});

  CacheBuilder standStill;
  // The part that follows matters: without it the stop size would be the end entry's 0, and an
  // object of size 0 would equal it.
  standStill.part({.name = "still", .objects = {{.name = "o", .size = 0}}}).parts(1, 0);
  files.push_back({"object of size 0 before the last part", standStill.bytes()});

  CacheBuilder stopEarly;
  stopEarly.part({.name = "p", .objects = {{.name = "o"}}}).parts(1, 0);
  const std::string stopBytes = stopEarly.bytes();
  // The stop size of part 0 is the size of part 1, so that number is written into the size field
  // of part 0's only object.
  files.push_back(
      {"object size equals the stop value",
       withInt32(stopBytes, stopEarly.objectOffset(0, 0), stopEarly.partRecordSize(1))});

  CacheBuilder maxParts;
  // The capacity counts the end entry too: 3001 entries hold 3000 parts, and two less gives 2999.
  maxParts.parts(format::kPartTableCapacity - 2, 0);
  files.push_back({"2999 parts", maxParts.bytes()});
  maxParts.parts(1, 0);
  files.push_back({"3000 parts", maxParts.bytes()});

  // Overlapping records four bytes apart: every field reads 4, until the table is full.
  std::string fours = "ZELMORA-TEST";
  // Records start at 12, 16, 20 and so on; 3100 numbers are enough to use up all 3001 entries
  // before the file ends.
  for (int i = 0; i < 3100; ++i) {
    fours += int32Bytes(4);
  }
  files.push_back({"overlapping records", fours});
}

}  // namespace

// The order of the groups feeds the index in the test names, so a file added to an earlier group
// renames the cases after it.
std::vector<DamagedFile> damagedFiles() {
  std::vector<DamagedFile> files;
  addEdges(files);
  addFieldDamage(files);
  addCuts(files);
  return files;
}

}  // namespace zelmora::test
