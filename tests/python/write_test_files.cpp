// The files the Python module's tests read, written into the folder given: the damaged-file
// suite as damaged/N.bin with damaged/index.txt ("N<TAB>what" per line), and small files with
// the values and names the tests and docs/python.md's jobs look for.
#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "tests/properties/damaged_files.h"
#include "tests/support/cache_builder.h"

namespace zelmora::test {
namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  if (!out.flush()) {
    throw std::runtime_error("cannot write " + path.string());
  }
}

// Bit patterns a float conversion would lose: NaNs with payloads (one signalling), both zeros,
// subnormals, infinities; and names in code page 1251 with the undefined byte and bytes after a
// zero byte.
std::string specialValues() {
  constexpr std::uint32_t kBits[] = {
      0x7fc01234u, 0xffa00001u, 0x80000000u, 0x00000000u, 0x00000001u, 0x807fffffu, 0x7f800000u,
      0xff800000u, 0x3f800000u, 0x7f7fffffu, 0x00800000u, 0x7fffffffu, 0xffc00000u, 0x80000001u};
  PartSpec part{.name = "\xd1\xef\xe5\xf6"};  // "Спец"
  for (std::size_t i = 0; i < part.values.size(); ++i) {
    part.values[i] = std::bit_cast<float>(kBits[i % std::size(kBits)]);
  }
  const std::string names[] = {"big tree", "\xc4\xc5\xd0\xc5\xc2\xce",  // "ДЕРЕВО"
                               std::string("tree\0hidden", 11), "bad \x98 byte", "Stone"};
  for (std::size_t j = 0; j < std::size(names); ++j) {
    ObjectSpec object{.name = names[j]};
    for (std::size_t i = 0; i < object.values.size(); ++i) {
      object.values[i] = std::bit_cast<float>(kBits[(i + j) % std::size(kBits)]);
    }
    part.objects.push_back(object);
  }
  CacheBuilder builder;
  builder.part(part).parts(2, 3);
  return builder.bytes();
}

// Four parts of five objects, two of each named with "tree": what docs/python.md's jobs run on.
std::string documentedJobs() {
  CacheBuilder named;
  named.parts(4, 5);
  CacheBuilder builder;
  for (PartSpec part : named.specs()) {
    part.objects[1].name = "old tree";
    part.objects[3].name = "Pine TREE " + part.name;
    builder.part(part);
  }
  return builder.bytes();
}

}  // namespace
}  // namespace zelmora::test

int main(int argc, char** argv) {
  // An option is never taken for a folder to write into.
  const bool help = argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h");
  if (argc != 2 || argv[1][0] == '-') {
    (help ? std::cout : std::cerr) << "usage: python-test-files FOLDER\n";
    return help ? 0 : 2;
  }
  namespace test = zelmora::test;
  const std::filesystem::path folder(argv[1]);
  std::filesystem::create_directories(folder / "damaged");
  std::ofstream index(folder / "damaged" / "index.txt", std::ios::trunc);
  int n = 0;
  for (const test::DamagedFile& file : test::damagedFiles()) {
    test::write(folder / "damaged" / (std::to_string(n) + ".bin"), file.bytes);
    index << n << '\t' << file.what << '\n';
    ++n;
  }
  test::write(folder / "special.bin", test::specialValues());
  zelmora::test::CacheBuilder plain;
  plain.parts(3, 4);
  test::write(folder / "plain.bin", plain.bytes());
  test::write(folder / "jobs.bin", test::documentedJobs());
  return index.flush() ? 0 : 1;
}
