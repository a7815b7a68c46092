/*
 * Measures two sides against each other, prints the figures at once and keeps a line of each ratio
 * for the end. measureRatio runs measureOn for all cores and then for two, and stores the outcome
 * in the list behind summary(); noteRatio adds to the same list without measuring.
 * printRatioSummary goes through that list in the order it was filled, so it has to come after the
 * measuring.
 */
#include "bench/support/ratio.h"

#include <errno.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace zelmora::bench {
namespace {

// The loads are empty for a noted ratio, which was not timed here, and summaryLine then leaves
// them out.
struct Summarized {
  std::string name;
  double all;
  double two;
  std::optional<double> loadAll;
  std::optional<double> loadTwo;
  std::optional<Target> target;
};

std::vector<Summarized>& summary() {
  static std::vector<Summarized> lines;
  return lines;
}

// When the system gives no load average, -1 stands in the printed line.
double loadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

// Below one second it prints milliseconds: 0.25 gives 250.00 ms and 1.5 gives 1.50 s. The space
// after "s" keeps both forms equally wide, so the columns line up.
std::string duration(double seconds) {
  char text[32];
  if (seconds < 1) {
    std::snprintf(text, sizeof text, "%8.2f ms", seconds * 1e3);
  } else {
    std::snprintf(text, sizeof text, "%8.2f s ", seconds);
  }
  return text;
}

// Meeting the bound exactly counts as met, in both directions.
bool met(const Target& target, double ratio) {
  return target.bound == Target::Bound::AtLeast ? ratio >= target.times : ratio <= target.times;
}

// ">= 10x on two cores", without the "on" part when the figure is on the target's own cores.
std::string targetText(const Target& target, bool withCores) {
  char text[64];
  std::snprintf(text, sizeof text, "%s %gx",
                target.bound == Target::Bound::AtLeast ? ">=" : "<=", target.times);
  return std::string(text) +
         (withCores ? (target.on == Cores::Two ? " on two cores" : " on all cores") : "");
}

Figures measureOn(Cores cores, const Ratio& ratio) {
  // The hold lasts until the function returns, so all runs of both sides fall under it, and
  // currentCores() tells a side which pass it is in.
  const CoreHold hold(cores);
  // 1e9 seconds is longer than a run will take, so the first run replaces it.
  Figures figures{.numerator = 1e9, .denominator = 1e9, .load = loadAverage()};
  // Taking turns spreads a slow spell of the machine over both sides instead of charging it to
  // one.
  for (int i = 0; i < ratio.runs; ++i) {
    figures.numerator = std::min(figures.numerator, ratio.numerator.run());
    figures.denominator = std::min(figures.denominator, ratio.denominator.run());
  }
  // The best of each side may come from different runs: numerators of 0.32 and 0.30 s with
  // denominators of 0.20 and 0.25 s give 0.30 / 0.20 = 1.5.
  figures.ratio = figures.numerator / figures.denominator;
  return figures;
}

void printMeasured(Cores cores, const Ratio& ratio, const Figures& figures) {
  std::string verdict;
  // The verdict appears only on the line for the cores the target was set for.
  if (ratio.target && ratio.target->on == cores) {
    verdict = "  target " + targetText(*ratio.target, false) +
              (met(*ratio.target, figures.ratio) ? ": met" : ": NOT met");
  }
  std::printf("  %-22s %s %s  %s %s  %7.2fx  load %.1f%s\n", describeCores(cores).c_str(),
              ratio.numerator.label.c_str(), duration(figures.numerator).c_str(),
              ratio.denominator.label.c_str(), duration(figures.denominator).c_str(), figures.ratio,
              figures.load, verdict.c_str());
}

std::string summaryLine(const Summarized& line) {
  char text[512];
  std::snprintf(text, sizeof text, "%s  %s: %.2fx %s, %.2fx %s", program_invocation_short_name,
                line.name.c_str(), line.all, describeCores(Cores::All).c_str(), line.two,
                describeCores(Cores::Two).c_str());
  std::string result = text;
  if (line.target) {
    const double figure = line.target->on == Cores::Two ? line.two : line.all;
    result += " (target " + targetText(*line.target, true) +
              (met(*line.target, figure) ? ": met)" : ": NOT met)");
  }
  if (line.loadAll && line.loadTwo) {
    std::snprintf(text, sizeof text, ", load %.1f and %.1f", *line.loadAll, *line.loadTwo);
    result += text;
  }
  return result;
}

}  // namespace

RatioFigures measureRatio(const Ratio& ratio) {
  std::printf("%s, best of %d:\n", ratio.name.c_str(), ratio.runs);
  RatioFigures figures;
  for (const Cores cores : {Cores::All, Cores::Two}) {
    Figures& measured = cores == Cores::All ? figures.all : figures.two;
    measured = measureOn(cores, ratio);
    printMeasured(cores, ratio, measured);
    // Flushed after each line, so progress shows even when stdout is a pipe or a file.
    std::fflush(stdout);
  }
  summary().push_back({ratio.name, figures.all.ratio, figures.two.ratio, figures.all.load,
                       figures.two.load, ratio.target});
  return figures;
}

void noteRatio(const std::string& name, double all, double two, std::optional<Target> target) {
  summary().push_back({name, all, two, std::nullopt, std::nullopt, target});
}

void printRatioSummary() {
  std::printf("\nEvery ratio of %s, on all cores and held to two:\n",
              program_invocation_short_name);
  const char* const file = std::getenv("ZELMORA_BENCH_SUMMARY");
  // Opened for appending, so several programs can add to one file in turn. An unset or empty
  // variable means no file, and one that cannot be opened costs only a message.
  std::FILE* const out = file != nullptr && *file != '\0' ? std::fopen(file, "a") : nullptr;
  if (file != nullptr && *file != '\0' && out == nullptr) {
    std::fprintf(stderr, "cannot add the ratios to %s\n", file);
  }
  for (const Summarized& line : summary()) {
    const std::string text = summaryLine(line);
    std::printf("  %s\n", text.c_str());
    if (out != nullptr) {
      std::fprintf(out, "%s\n", text.c_str());
    }
  }
  if (out != nullptr) {
    std::fclose(out);
  }
  std::fflush(stdout);
}

}  // namespace zelmora::bench
