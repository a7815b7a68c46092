#include "cli/map/map_layout.h"

#include <algorithm>
#include <cmath>

#include "cli/map/round_ticks.h"

namespace zelmora::cli {
namespace {

constexpr double kPadding = 0.05;  // of the points' span, on each side
constexpr int kLargeDiscPoints = 2000;
constexpr int kSmallDiscPoints = 100000;
constexpr double kLegendShare = 0.22;  // of the picture width
constexpr double kDigitWidth = 0.64;   // of the font's pixel size, for the tick labels' font

PlaneExtent joined(PlaneExtent a, const PlaneExtent& b) {
  return {std::min(a.hLow, b.hLow), std::max(a.hHigh, b.hHigh), std::min(a.vLow, b.vLow),
          std::max(a.vHigh, b.vHigh)};
}

// The box as far as the picture would show it: a box reaching beyond the points' limit would
// squash them as a far point would.
PlaneExtent heldBox(const MapBox& box) {
  const auto held = [](double value) { return std::clamp(value, -kFarLimit, kFarLimit); };
  return {held(box.hLow), held(box.hHigh), held(box.vLow), held(box.vHigh)};
}

PlaneExtent padded(PlaneExtent extent) {
  const double h = (extent.hHigh - extent.hLow) * kPadding;
  const double v = (extent.vHigh - extent.vLow) * kPadding;
  const double both = std::max(h, v);
  return {extent.hLow - both, extent.hHigh + both, extent.vLow - both, extent.vHigh + both};
}

PlaneExtent shownExtent(const MapPicture& picture) {
  if (picture.area) {
    return *picture.area;
  }
  std::optional<PlaneExtent> extent = picture.points->extent();
  if (picture.box) {
    extent = extent ? joined(*extent, heldBox(*picture.box)) : heldBox(*picture.box);
  }
  return extent ? padded(*extent) : PlaneExtent{-1, 1, -1, 1};
}

int pointRadius(std::size_t points) {
  if (points <= kLargeDiscPoints) {
    return 4;
  }
  return points <= kSmallDiscPoints ? 1 : 0;
}

struct Colouring {
  std::vector<ColourCode> runColours;
  std::vector<LegendEntry> legend;
};

Colouring colouring(const MapPicture& picture) {
  Colouring result;
  std::int64_t rank = 0;
  std::vector<LegendEntry> entries;
  bool othersDrawn = false;
  for (const PartRun& run : picture.points->parts()) {
    if (run.count == 0) {
      result.runColours.push_back(kNoColour);
      continue;
    }
    const ColourCode own = partColourCode(rank++);
    const std::string label = std::to_string(run.part) + (run.name.empty() ? "" : " ") + run.name;
    if (!picture.highlighted) {
      result.runColours.push_back(own);
      entries.push_back({colourOf(own), label});
    } else if (run.part == *picture.highlighted) {
      result.runColours.push_back(own);
      result.legend.push_back({colourOf(own), "часть " + label});
    } else {
      result.runColours.push_back(kGreyCode);
      othersDrawn = true;
    }
  }
  if (picture.highlighted) {
    if (othersDrawn) {
      result.legend.push_back({kOtherPartsGrey, "остальные части"});
    }
  } else if (entries.size() <= kLegendLimit) {
    result.legend = std::move(entries);
  }
  return result;
}

// The smallest round step whose labels, the widest of them side by side, leave a gap of two
// characters' room between them on the horizontal axis.
double tickStep(const PlaneFrame& frame, int font) {
  const PlaneExtent& shown = frame.visible();
  const double span = shown.hHigh - shown.hLow;
  double step = roundStep(span, 2);
  for (int ticks = frame.plot().width() / (font * 3); ticks > 2; --ticks) {
    step = roundStep(span, ticks);
    const std::size_t characters =
        std::max(tickLabel(shown.hLow, step).size(), tickLabel(shown.hHigh, step).size());
    if (step * frame.scale() >= (static_cast<double>(characters) * kDigitWidth + 2) * font) {
      break;
    }
  }
  return step;
}

}  // namespace

MapLayout layoutMap(const MapPicture& picture) {
  const int width = picture.size.width();
  const int height = picture.size.height();
  const int font = std::max(10, height / 60);
  Colouring colours = colouring(picture);

  const int titleTop = font / 2;
  const QRect title(font, titleTop, width - 2 * font, font * 2);
  const QRect note(font, title.bottom() + 1, width - 2 * font, font * 3 / 2);
  // Room for the name of the axis that runs up, between the note and the plot.
  const int plotTop = note.bottom() + 1 + font * 2;
  const int left = std::max(width * 11 / 100, font * 9);
  const int right = colours.legend.empty()
                        ? font * 2
                        : std::max(static_cast<int>(width * kLegendShare), font * 12);
  const int bottom = font * 4;
  const QRect plot(left, plotTop, std::max(1, width - left - right),
                   std::max(1, height - plotTop - bottom));
  QRect legend;
  if (!colours.legend.empty()) {
    legend = QRect(plot.right() + 1 + font, plotTop, right - 2 * font, plot.height());
  }

  PlaneExtent shown = shownExtent(picture);
  if (picture.area) {
    // The area's right and lower edges would land just past the plot: two pixels' room on each
    // side keeps a point on its edge inside.
    const double room = 2 / PlaneFrame(shown, plot).scale();
    shown = {shown.hLow - room, shown.hHigh + room, shown.vLow - room, shown.vHigh + room};
  }
  const PlaneFrame frame(shown, plot);
  return {.fontPixels = font,
          .title = title,
          .note = note,
          .plot = plot,
          .frame = frame,
          .tickStep = tickStep(frame, font),
          .pointRadius = pointRadius(picture.points->points().size()),
          .legend = legend,
          .legendEntries = std::move(colours.legend),
          .runColours = std::move(colours.runColours)};
}

}  // namespace zelmora::cli
