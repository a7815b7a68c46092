/*
 * Compares slot values in two ways: raw bits tell whether a slot changed, and a subtraction
 * defined only for finite values tells by how much.
 */
#include "batch/diff/slot_difference.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace zelmora {

bool bitsDiffer(float oldValue, float newValue) {
  return std::bit_cast<std::uint32_t>(oldValue) != std::bit_cast<std::uint32_t>(newValue);
}

int differingSlotCount(std::span<const float> oldBlock, std::span<const float> newBlock) {
  int count = 0;
  for (std::size_t i = 0; i < oldBlock.size(); ++i) {
    count += bitsDiffer(oldBlock[i], newBlock[i]) ? 1 : 0;
  }
  return count;
}

std::optional<double> numericDifference(float oldValue, float newValue) {
  if (!std::isfinite(oldValue) || !std::isfinite(newValue)) {
    return std::nullopt;
  }
  // Both are widened before subtracting, since finite floats such as 3e38 and -3e38 differ by more
  // than a float can hold.
  return static_cast<double>(newValue) - static_cast<double>(oldValue);
}

bool withinTolerance(float oldValue, float newValue, double tolerance) {
  const std::optional<double> difference = numericDifference(oldValue, newValue);
  return difference && std::abs(*difference) <= tolerance;
}

}  // namespace zelmora
