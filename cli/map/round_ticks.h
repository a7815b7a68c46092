// Axis ticks at round numbers of the file's units: steps of 1, 2 or 5 times a power of ten.
#pragma once

#include <string>
#include <vector>

namespace zelmora::cli {

// The smallest round step that puts at most maxTicks ticks on a span (span > 0, maxTicks >= 1).
[[nodiscard]] double roundStep(double span, int maxTicks);
// The multiples of step from low to high, at most 1000 of them.
[[nodiscard]] std::vector<double> ticksWithin(double low, double high, double step);
// A tick's label with as many decimals as the step needs, digits grouped as in the title.
[[nodiscard]] std::string tickLabel(double value, double step);

}  // namespace zelmora::cli
