/*
 * Ties each plane to a pair of slot indices and takes the axis names from that same pair, so that
 * labels cannot disagree with the coordinates drawn.
 */
#include "cli/map/plane.h"

namespace zelmora::cli {
namespace {

constexpr std::string_view kSlotNames[] = {"X", "Y", "Z"};

}  // namespace

PlaneSlots planeSlots(Plane plane) noexcept {
  switch (plane) {
    case Plane::XZ:
      return {0, 2};
    case Plane::XY:
      return {0, 1};
    case Plane::ZY:
      return {2, 1};
  }
  // Reached only by a value that is no enumerator; it is treated as XZ.
  return {0, 2};
}

std::string_view horizontalName(Plane plane) noexcept {
  return kSlotNames[planeSlots(plane).horizontal];
}

std::string_view verticalName(Plane plane) noexcept {
  return kSlotNames[planeSlots(plane).vertical];
}

// The match is exact and in lower case: "XZ" gives nothing.
std::optional<Plane> parsePlane(std::string_view text) noexcept {
  if (text == "xz") {
    return Plane::XZ;
  }
  if (text == "xy") {
    return Plane::XY;
  }
  if (text == "zy") {
    return Plane::ZY;
  }
  return std::nullopt;
}

}  // namespace zelmora::cli
