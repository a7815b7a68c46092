/*
 * Builds one small fixed cache file and a map that flags its saved value slots. Each public
 * function calls builder anew; as that takes no input, flag i describes byte i of applyCacheBytes.
 */
#include "fuzz/apply_cache.h"

#include "model/format.h"
#include "tests/support/cache_builder.h"

namespace zelmora::fuzz {
namespace {

test::CacheBuilder builder() {
  test::CacheBuilder made;
  test::PartSpec first{.name = "village"};
  first.values[0] = 1.5f;
  for (const char* name : {"well", "house \"1\"", "\xC0"}) {
    test::ObjectSpec object{.name = name};
    object.values[0] = -12.25f;
    object.values[1] = 3.0f;
    first.objects.push_back(object);
  }
  test::PartSpec second{.name = "bridge"};
  second.objects.push_back({.name = "pier"});
  made.part(first).part(second).part({.name = "waste"});
  return made;
}

}  // namespace

std::string applyCacheBytes() {
  return builder().bytes();
}

std::vector<bool> writableBytes() {
  const test::CacheBuilder made = builder();
  std::vector<bool> writable(made.bytes().size());
  const auto allow = [&](std::int32_t valueOffset, std::span<const int> slots) {
    for (const int slot : slots) {
      for (int i = 0; i < format::kValueSize; ++i) {
        // Slot s begins s * kValueSize bytes after valueOffset: if the size were 4, slot 2 of a
        // block at 100 would cover bytes 108 to 111. An offset outside the file makes at() throw.
        writable.at(static_cast<std::size_t>(valueOffset + slot * format::kValueSize + i)) = true;
      }
    }
  };
  // A part without objects still gets its own saved slots flagged; just the inner loop has nothing
  // to do.
  for (int k = 0; k < static_cast<int>(made.specs().size()); ++k) {
    allow(made.partValueOffset(k), format::kPartSavedSlots);
    for (int j = 0; j < static_cast<int>(made.specs()[static_cast<std::size_t>(k)].objects.size());
         ++j) {
      allow(made.objectValueOffset(k, j), format::kObjectSavedSlots);
    }
  }
  return writable;
}

}  // namespace zelmora::fuzz
