/*
 * Turns the texts of a search box into float bounds, working in double and stopping at the first
 * axis that cannot be represented.
 */
#include "search/search_bounds.h"

#include <cmath>
#include <optional>

#include "text/value_text.h"

namespace zelmora {
namespace {

// The midpoint between the largest float and 2^128: from here up a double rounds to infinity.
constexpr double kFloatOverflow = 0x1.ffffffp+127;

std::optional<float> toFloat(double value) {
  // The negated comparison also catches NaN, for which every ordering test is false.
  if (!(std::fabs(value) < kFloatOverflow)) {
    return std::nullopt;
  }
  return static_cast<float>(value);
}

}  // namespace

std::variant<SearchBounds, Axis> searchBounds(const SearchBoxTexts& texts) {
  const double tolerance = leadingNumber(texts.tolerance);
  const std::array<const std::string*, 3> centres = {&texts.x, &texts.y, &texts.z};
  SearchBounds bounds;
  for (std::size_t i = 0; i < centres.size(); ++i) {
    const double centre = leadingNumber(*centres[i]);
    const std::optional<float> low = toFloat(centre - tolerance);
    const std::optional<float> high = toFloat(centre + tolerance);
    if (!low || !high) {
      // The cast relies on Axis numbering its values in the order of centres: x, y, z from 0.
      return static_cast<Axis>(i);
    }
    bounds.axes[i] = {*low, *high};
  }
  return bounds;
}

}  // namespace zelmora
