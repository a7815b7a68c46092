// The plane a map is seen in: which object slots run to the right and up the picture.
#pragma once

#include <optional>
#include <string_view>

namespace zelmora::cli {

enum class Plane {
  XZ,  // from above: X to the right, Z up the picture
  XY,  // from the side: X to the right, Y up
  ZY,  // from the other side: Z to the right, Y up
};

struct PlaneSlots {
  int horizontal = 0;  // the object slot that runs to the right
  int vertical = 0;    // the object slot that runs up the picture
};

[[nodiscard]] PlaneSlots planeSlots(Plane plane) noexcept;
// "X", "Y" or "Z" for the axis that runs to the right, and for the one that runs up.
[[nodiscard]] std::string_view horizontalName(Plane plane) noexcept;
[[nodiscard]] std::string_view verticalName(Plane plane) noexcept;
// "xz", "xy" or "zy"; nothing for any other text.
[[nodiscard]] std::optional<Plane> parsePlane(std::string_view text) noexcept;

}  // namespace zelmora::cli
