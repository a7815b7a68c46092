// The box of the coordinate search: a low and a high single-precision bound per axis.
#pragma once

#include <array>
#include <variant>

#include "search/coordinate_search.h"

namespace zelmora {

struct AxisBounds {
  float low = 0;
  float high = 0;
};

struct SearchBounds {
  std::array<AxisBounds, 3> axes{};  // X, Y, Z

  // low <= value <= high on every axis, in single precision; NaN and infinities never match.
  [[nodiscard]] bool contains(float x, float y, float z) const noexcept {
    return inside(axes[0], x) && inside(axes[1], y) && inside(axes[2], z);
  }

 private:
  [[nodiscard]] static bool inside(AxisBounds bounds, float value) noexcept {
    return !(value > bounds.high) && value >= bounds.low;
  }
};

// c - tol and c + tol per axis in double precision, each rounded to the nearest float, with c
// and tol the leading numbers of the texts. The first axis with a bound that does not fit in a
// float (it would round to an infinity, or is no number) is returned instead.
[[nodiscard]] std::variant<SearchBounds, Axis> searchBounds(const SearchBoxTexts& texts);

}  // namespace zelmora
