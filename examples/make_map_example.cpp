// Writes a large generated file for the README's second map: 2999 places of 1000 objects each,
// every place a cluster around its own spot on a jittered grid, a river winding through.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <numbers>
#include <random>
#include <string>

#include "examples/output_argument.h"
#include "tests/support/cache_builder.h"

namespace {

using zelmora::test::CacheBuilder;
using zelmora::test::ObjectSpec;
using zelmora::test::PartSpec;

constexpr int kParts = 2999;
constexpr int kObjects = 1000;
constexpr int kGrid = 55;
constexpr double kSpacing = 400;

// A uniform double in [0, 1) from the generator's raw output, the same on every library.
double unit(std::mt19937& random) {
  return static_cast<double>(random()) / 4294967296.0;
}

PartSpec place(int k, std::mt19937& random) {
  const double column = k % kGrid;
  const double row = static_cast<double>(k / kGrid);
  const double cx = (column + unit(random)) * kSpacing;
  double cz = (row + unit(random)) * kSpacing;
  // The river: places along its course are pulled onto its banks.
  const double river = kGrid * kSpacing / 2 + 2500 * std::sin(cx / 3000);
  if (std::fabs(cz - river) < 500) {
    cz = river + (cz < river ? -500 : 500);
  }
  const double radius = 40 + 120 * unit(random);
  PartSpec part{.name = "place " + std::to_string(k)};
  part.values[0] = static_cast<float>(cx);
  part.values[2] = static_cast<float>(cz);
  for (int j = 0; j < kObjects; ++j) {
    const double angle = 2 * std::numbers::pi * unit(random);
    const double distance = radius * std::sqrt(unit(random));
    ObjectSpec object{.name = "object " + std::to_string(j)};
    object.values[0] = static_cast<float>(cx + distance * std::cos(angle));
    object.values[1] = static_cast<float>(10 * unit(random));
    object.values[2] = static_cast<float>(cz + distance * std::sin(angle));
    object.values[6] = 1.0f;
    part.objects.push_back(std::move(object));
  }
  return part;
}

}  // namespace

int main(int argc, char* argv[]) {
  int status = 0;
  const char* output = zelmora::examples::outputPath(
      argc, argv,
      {"zelmora-map-example",
       "Записывает в ФАЙЛ большой пример cache.bin для карты: 2999 частей по 1000 объектов."},
      status);
  if (output == nullptr) {
    return status;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << std::string(12, '\0');
  std::mt19937 random(20261224);
  // One part at a time, so that the whole file is never held.
  for (int k = 0; k < kParts; ++k) {
    CacheBuilder builder;
    builder.header("").part(place(k, random));
    const std::string bytes = builder.bytes();
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  return out.flush() ? 0 : 1;
}
