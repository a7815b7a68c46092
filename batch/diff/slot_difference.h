// How two values of one slot differ, for the diff: by their bits, and as a number.
#pragma once

#include <optional>
#include <span>

namespace zelmora {

// Whether the two values have different bits (a changed NaN payload or -0 against 0 counts).
[[nodiscard]] bool bitsDiffer(float oldValue, float newValue);

// The number of slots whose bits differ; both blocks have the same length.
[[nodiscard]] int differingSlotCount(std::span<const float> oldBlock,
                                     std::span<const float> newBlock);

// new - old, computed in double; nullopt when either value is NaN or infinite.
[[nodiscard]] std::optional<double> numericDifference(float oldValue, float newValue);

// Whether a change of bits is small enough to leave out: only when both values are finite and
// |new - old| <= tolerance. A change to, from or between NaNs and infinities always shows.
[[nodiscard]] bool withinTolerance(float oldValue, float newValue, double tolerance);

}  // namespace zelmora
