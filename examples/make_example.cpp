// Writes examples/cache.bin: a few parts with Cyrillic names, each with objects placed around
// its own spot, for a first look at the editor.
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "examples/output_argument.h"
#include "tests/support/cache_builder.h"

namespace {

using zelmora::test::ObjectSpec;
using zelmora::test::PartSpec;

// UTF-8 Russian text as the file stores names: code page 1251.
std::string codePage1251(std::string_view utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto lead = static_cast<unsigned char>(utf8[i]);
    // ASCII is copied, and so is a lead byte with nothing after it. Any other byte is taken as the
    // first of a two-byte sequence, so the input must not hold longer ones.
    if (lead < 0x80 || i + 1 == utf8.size()) {
      out += static_cast<char>(lead);
      continue;
    }
    // Joins five bits of the lead with six of the next byte: D0 9C gives 0x400 | 0x1C = 0x41C, the
    // letter М, which is stored as 0xC0 + 0x0C = 0xCC.
    const unsigned code = (lead & 0x1fu) << 6 | (static_cast<unsigned char>(utf8[++i]) & 0x3fu);
    if (code >= 0x410 && code <= 0x44f) {
      out += static_cast<char>(0xc0 + (code - 0x410));
    } else {
      // Ё and ё lie outside the unbroken run from А to я in both encodings, so each has its own
      // byte. Other characters become a question mark.
      out += static_cast<char>(code == 0x401 ? 0xa8 : code == 0x451 ? 0xb8 : '?');
    }
  }
  return out;
}

// An object with its x and z relative to the site; y is stored as given.
struct Place {
  const char* name;
  float x;
  float y;
  float z;
};

// A part as the table in main describes it, with names still in UTF-8.
struct Site {
  const char* name;
  float x;
  float z;
  std::vector<Place> objects;
};

PartSpec part(const Site& site, int index) {
  PartSpec described{.name = codePage1251(site.name)};
  for (std::size_t i = 0; i < described.values.size(); ++i) {
    // Filler that differs between parts: with index 2, slot 5 gets 2 + 5 * 0.25 = 3.25. The site's
    // position replaces slots 0 and 2 afterwards, so the loop has to come first.
    described.values[i] = static_cast<float>(index) + static_cast<float>(i) * 0.25f;
  }
  described.values[0] = site.x;
  described.values[2] = site.z;
  for (const Place& place : site.objects) {
    ObjectSpec object{.name = codePage1251(place.name)};
    // The list is in slot order, with the position in slots 0 to 2. Амбар, at -15 and 6.25 from a
    // site at 120 and -340.5, lands at x 105 and z -334.25.
    object.values = {site.x + place.x,
                     place.y,
                     site.z + place.z,
                     0.0f,
                     0.0f,
                     0.0f,
                     1.0f,
                     2.0f,
                     3.5f,
                     2.0f,
                     0.0f,
                     1.0f,
                     1.0f,
                     1.0f};
    described.objects.push_back(object);
  }
  return described;
}

}  // namespace

int main(int argc, char* argv[]) {
  int status = 0;
  const char* output = zelmora::examples::outputPath(
      argc, argv,
      {"zelmora-example",
       "Записывает в ФАЙЛ пример cache.bin: пять частей с русскими именами и их объекты."},
      status);
  // Help and wrong arguments end the program here, before the output file is created or truncated.
  if (output == nullptr) {
    return status;
  }
  // The data includes repeated object names within a part, a part with no objects and a name
  // beginning with Ё, which takes the separate case in codePage1251.
  const std::vector<Site> sites = {
      {"Деревня",
       120.0f,
       -340.5f,
       {{"Колодец", 0.0f, 0.0f, 0.0f},
        {"Дом старосты", 12.5f, 0.0f, -8.0f},
        {"Амбар", -15.0f, 0.0f, 6.25f},
        {"Забор", 4.0f, 0.0f, 18.0f}}},
      {"Мост через реку",
       860.25f,
       75.0f,
       {{"Опора", 0.0f, -4.0f, 0.0f},
        {"Опора", 30.0f, -4.0f, 0.0f},
        {"Настил", 15.0f, 2.5f, 0.0f}}},
      {"Маяк", -1500.0f, 2210.75f, {{"Башня", 0.0f, 0.0f, 0.0f}, {"Фонарь", 0.0f, 42.0f, 0.0f}}},
      {"Пустошь", 0.0f, 0.0f, {}},
      {"Ёлочный лес",
       300.0f,
       980.0f,
       {{"Ель", 1.0f, 0.0f, 2.0f},
        {"Ель", 7.5f, 0.0f, -3.0f},
        {"Ель", -6.0f, 0.0f, 9.5f},
        {"Пень", 3.0f, 0.0f, 3.0f},
        {"Шалаш", -12.0f, 0.0f, -12.0f}}},
  };
  zelmora::test::CacheBuilder builder;
  builder.header(std::string(12, '\0'));
  for (std::size_t k = 0; k < sites.size(); ++k) {
    builder.part(part(sites[k], static_cast<int>(k)));
  }
  const std::string bytes = builder.bytes();
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A stream that failed to open or write stays failed, so this one test after the flush covers
  // all three steps.
  return out.flush() ? 0 : 1;
}
