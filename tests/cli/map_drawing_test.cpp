// The map's arithmetic: where a position lands, which ticks an axis gets, how counts are worded,
// and which objects are left out.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "cli/map/map_points.h"
#include "cli/map/map_texts.h"
#include "cli/map/plane_frame.h"
#include "cli/map/round_ticks.h"
#include "tests/support/case_name.h"

namespace zelmora::test {
namespace {

using cli::PlaneExtent;
using cli::PlaneFrame;

struct FrameCase {
  std::string what;
  PlaneExtent extent;
  QRect plot;
  double h;
  double v;
  QPoint pixel;
};

class FramePixel : public ::testing::TestWithParam<FrameCase> {};

TEST_P(FramePixel, PutsThePositionWhereOneScaleForBothAxesPutsIt) {
  const PlaneFrame frame(GetParam().extent, GetParam().plot);
  // The scale is the smaller of width and height per unit. For 100 by 50 units on 200 by 100
  // pixels it is 2, so (50, 25) lands at 10 + 50 * 2 = 110 and 20 + (50 - 25) * 2 = 70. Room left
  // over on one axis is split between its two sides: an extent 10 wide and 100 high takes 10 of
  // the 200 columns, from 95 on, and 5 falls on 100. Positions far outside stop at 1000000, where
  // a plain conversion of 1e300 to int would be undefined.
  EXPECT_EQ(frame.pixel(GetParam().h, GetParam().v), GetParam().pixel);
}

// Plot 200 x 100 at (10, 20) unless said otherwise; rows count from the top of the picture.
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePixel,
    ::testing::Values(
        FrameCase{"top left corner", {0, 100, 0, 50}, QRect(10, 20, 200, 100), 0, 50, {10, 20}},
        FrameCase{"middle", {0, 100, 0, 50}, QRect(10, 20, 200, 100), 50, 25, {110, 70}},
        FrameCase{"up the picture is a smaller row",
                  {0, 100, 0, 50},
                  QRect(10, 20, 200, 100),
                  50,
                  40,
                  {110, 40}},
        // 2 pixels per unit across; the 10 units up are centred in the 50 the plot shows.
        FrameCase{"narrow extent centred", {0, 100, 0, 10}, QRect(0, 0, 200, 100), 0, 5, {0, 50}},
        FrameCase{"narrow extent top", {0, 100, 0, 10}, QRect(0, 0, 200, 100), 100, 30, {200, 0}},
        FrameCase{
            "tall extent centred across", {0, 10, 0, 100}, QRect(0, 0, 200, 100), 5, 0, {100, 100}},
        // A single position: 2 units shown across the shorter side, 50 pixels per unit.
        FrameCase{"one position", {3, 3, 4, 4}, QRect(0, 0, 100, 100), 3, 4, {50, 50}},
        FrameCase{
            "one position, a unit off", {3, 3, 4, 4}, QRect(0, 0, 100, 100), 4, 3, {100, 100}},
        FrameCase{"far outside is held",
                  {0, 1, 0, 1},
                  QRect(0, 0, 100, 100),
                  1e300,
                  -1e300,
                  {1000000, 1000000}}),
    CaseName{});

struct StepCase {
  std::string what;
  double span;
  int maxTicks;
  double step;
};

class RoundStep : public ::testing::TestWithParam<StepCase> {};

TEST_P(RoundStep, IsTheSmallestOneTwoOrFiveThatFits) {
  // The step is the smallest 1, 2 or 5 times a power of ten that is not below span / maxTicks: 110
  // / 10 = 11 gives 20, and 2e9 / 8 = 2.5e8 gives 5e8. An exact fit, 100 / 10, stays at 10. The
  // comparison allows for rounding in steps such as 0.2.
  EXPECT_DOUBLE_EQ(cli::roundStep(GetParam().span, GetParam().maxTicks), GetParam().step);
}

INSTANTIATE_TEST_SUITE_P(Cases, RoundStep,
                         ::testing::Values(StepCase{"exact ten", 100, 10, 10},
                                           StepCase{"up to two", 110, 10, 20},
                                           StepCase{"up to five", 300, 10, 50},
                                           StepCase{"up to ten", 600, 10, 100},
                                           StepCase{"fractions", 1.5, 10, 0.2},
                                           StepCase{"the whole float range", 2e9, 8, 5e8}),
                         CaseName{});

TEST(Ticks, AreTheMultiplesOfTheStepInsideTheSpan) {
  EXPECT_EQ(cli::ticksWithin(-120, 230, 100), (std::vector<double>{-100, 0, 100, 200}));
  // Just the count is compared, as multiples of 0.1 are not exact in a double; the ticks are near
  // 0.1, 0.2 and 0.3.
  EXPECT_EQ(cli::ticksWithin(0.05, 0.35, 0.1).size(), 3u);
  // A step far too small for its span would ask for a billion ticks; the list is held to 1000.
  EXPECT_LE(cli::ticksWithin(0, 1e9, 1).size(), 1000u);
}

struct LabelCase {
  std::string what;
  double value;
  double step;
  std::string label;
};

class TickLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(TickLabel, HasTheDecimalsTheStepNeeds) {
  // The step sets the decimals, not the value: 0.05 needs two, 0.1 one. The sum 0.1 * 3 - 0.3
  // leaves a tiny remainder instead of zero, and its label must still be a bare "0".
  EXPECT_EQ(cli::tickLabel(GetParam().value, GetParam().step), GetParam().label);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TickLabel,
    ::testing::Values(LabelCase{"integer", 500, 100, "500"},
                      LabelCase{"grouped", -2000000, 500000, "-2 000 000"},
                      LabelCase{"zero from a sum", 0.1 * 3 - 0.3, 0.1, "0"},
                      LabelCase{"one decimal", 0.30000000000000004, 0.1, "0.3"},
                      LabelCase{"two decimals", -1.25, 0.05, "-1.25"},
                      LabelCase{"tiny steps in exponent form", 3e-9, 1e-9, "3e-09"}),
    CaseName{});

TEST(MapTexts, GroupDigitsFromFiveOn) {
  EXPECT_EQ(cli::groupedNumber(0), "0");
  EXPECT_EQ(cli::groupedNumber(2999), "2999");
  EXPECT_EQ(cli::groupedNumber(12345), "12 345");
  EXPECT_EQ(cli::groupedNumber(2999000), "2 999 000");
  // The lowest value has no positive counterpart in 64 bits, so grouping by way of a negated
  // number would overflow here.
  EXPECT_EQ(cli::groupedNumber(std::numeric_limits<std::int64_t>::min()),
            "-9 223 372 036 854 775 808");
  EXPECT_EQ(cli::mapTitle("cache.bin", 2999, 2999000),
            "cache.bin — частей: 2999, объектов: 2 999 000");
}

TEST(MapTexts, NoteSaysWhatIsLeftOutAndWhy) {
  EXPECT_EQ(cli::leftOutNote({}), "");
  // Seven parts, of which the note names the first five and counts the other two.
  const std::vector<std::int32_t> damaged = {4, 7, 9, 11, 12, 20, 30};
  EXPECT_EQ(cli::leftOutNote({.nonFinite = 2, .beyondLimit = 12345, .damagedParts = damaged}),
            "Не показаны объекты: с NaN или бесконечной координатой: 2; за пределами ±1e9 "
            "(сжали бы картинку): 12 345; повреждённые части 4, 7, 9, 11, 12 и ещё 2 (см. stderr)");
  // Reasons with a count of zero are left out of the note, separators included.
  EXPECT_EQ(cli::leftOutNote({.beyondLimit = 1}),
            "Не показаны объекты: за пределами ±1e9 (сжали бы картинку): 1");
}

TEST(MapPoints, LeavesOutWhatCannotBePlacedAndSpansTheRest) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  cli::MapPoints points;
  // Points added from here on belong to this part, until the next beginPart.
  points.beginPart(0, "a");
  points.add(1, 2, false);
  points.add(kNaN, 0, false);
  points.add(0, -kInf, true);
  points.add(1e9f, -1e9f, true);  // on the limit: drawn
  points.beginPart(3, "b");
  points.add(1.0001e9f, 0, true);
  points.add(0, -2e9f, false);
  points.add(-5, 7, false);

  // Every point added is counted here: 3 kept, 2 not finite and 2 beyond the limit.
  EXPECT_EQ(points.listed(), 7);
  EXPECT_EQ(points.nonFinite(), 2);
  EXPECT_EQ(points.beyondLimit(), 2);
  EXPECT_EQ(points.points().size(), 3u);
  // Three points were added with the ring flag, but two of them were left out, and a ring needs a
  // drawn point.
  EXPECT_EQ(points.ringedCount(), 1);
  ASSERT_EQ(points.parts().size(), 2u);
  EXPECT_EQ(points.parts()[0].count, 2u);
  // Parts are ranges of one shared list: the first keeps two points, so the second starts at index
  // 2.
  EXPECT_EQ(points.parts()[1].first, 2u);
  EXPECT_EQ(points.parts()[1].count, 1u);
  // Spans the kept points alone. The -2e9 that was left out would otherwise have stretched it.
  const PlaneExtent extent = *points.extent();
  EXPECT_EQ(extent.hLow, -5);
  EXPECT_EQ(extent.hHigh, 1e9);
  EXPECT_EQ(extent.vLow, -1e9);
  EXPECT_EQ(extent.vHigh, 7);
}

}  // namespace
}  // namespace zelmora::test
