/*
 * Picks a round step, lists its multiples in a range and writes them as labels. The same step must
 * go to ticksWithin and tickLabel, since it sets the number of decimals.
 */
#include "cli/map/round_ticks.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>

#include "cli/map/map_texts.h"

namespace zelmora::cli {
namespace {

constexpr double kMaxTicks = 1000;
// Below this step a fixed-point label would be mostly zeros.
constexpr double kSmallestFixedStep = 1e-6;

}  // namespace

// A span of 2999 with at most 10 ticks gives a rough step of 299.9 and a power of 100; 100 and 200
// are too small, so the step is 500.
double roundStep(double span, int maxTicks) {
  const double rough = span / maxTicks;
  const double power = std::pow(10.0, std::floor(std::log10(rough)));
  for (const double mantissa : {1.0, 2.0, 5.0, 10.0}) {
    if (mantissa * power >= rough) {
      return mantissa * power;
    }
  }
  return 10 * power;
}

std::vector<double> ticksWithin(double low, double high, double step) {
  std::vector<double> ticks;
  const double first = std::ceil(low / step);
  const double last = std::min(std::floor(high / step), first + kMaxTicks - 1);
  // Each tick is a whole index times the step, so rounding errors do not add up along the axis.
  for (double i = first; i <= last; ++i) {
    ticks.push_back(i * step);
  }
  return ticks;
}

std::string tickLabel(double value, double step) {
  // Keeps a tick at zero from being written as "-0" or with decimals.
  if (std::fabs(value) < step / 2) {
    return "0";
  }
  if (step >= 1) {
    return groupedNumber(static_cast<std::int64_t>(std::llround(value)));
  }
  std::array<char, 64> text{};
  std::to_chars_result written{};
  if (step >= kSmallestFixedStep) {
    // Step 0.5 needs one decimal and 0.02 two. The small subtraction keeps a logarithm that lands
    // just above a whole number from adding a digit.
    const int decimals = static_cast<int>(std::ceil(-std::log10(step) - 1e-9));
    written = std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed,
                            decimals);
  } else {
    written =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 3);
  }
  return {text.data(), written.ptr};
}

}  // namespace zelmora::cli
