// The ratios the benchmarks print: two sides measured in turn in one run, best of several runs
// each, once on every CPU the process may use and once held to two of them (core_hold.h). Each
// ratio prints its figures as it is measured, and printRatioSummary lists them all at the end.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "bench/support/core_hold.h"

namespace zelmora::bench {

// What a ratio should be, on the cores the target was set for.
struct Target {
  enum class Bound { AtLeast, AtMost };
  Bound bound;
  double times;
  Cores on = Cores::Two;
};

[[nodiscard]] inline Target atLeast(double times, Cores on = Cores::Two) {
  return {Target::Bound::AtLeast, times, on};
}
[[nodiscard]] inline Target atMost(double times, Cores on = Cores::Two) {
  return {Target::Bound::AtMost, times, on};
}

// One run of one side, returning the seconds it took: set-up it does first (a fresh copy of the
// file to change) stays out of them.
using TimedRun = std::function<double()>;

// A TimedRun that times one call of work as a whole.
template <typename Work>
[[nodiscard]] TimedRun timed(Work work) {
  return [work = std::move(work)]() mutable {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
}

struct Side {
  std::string label;  // "zelmora-cli", "open both"
  TimedRun run;
};

// numerator's seconds over denominator's, as "diff / open both": name says which is which.
struct Ratio {
  std::string name;
  Side numerator;
  Side denominator;
  std::optional<Target> target;
  int runs = 5;
};

struct Figures {
  double numerator = 0;  // best seconds
  double denominator = 0;
  double ratio = 0;
  double load = 0;  // the load average over the last minute as the measurement began
};

struct RatioFigures {
  Figures all;
  Figures two;
};

// Measures ratio on all cores, then held to two: its sides' runs alternate, and each side's best
// run counts. Prints a line for each, with the target where it applies. A side that throws
// stops the program's measuring, as a failed benchmark should.
RatioFigures measureRatio(const Ratio& ratio);

// A ratio not of two timed sides (a peak memory over the bytes it holds), for the summary.
void noteRatio(const std::string& name, double all, double two, std::optional<Target> target);

// Prints every ratio this program measured or noted, with its target and whether it is met,
// and appends the same lines to the file ZELMORA_BENCH_SUMMARY names, when it names one
// (`make bench` prints that file at its end).
void printRatioSummary();

}  // namespace zelmora::bench
