/*
 * Reduces the points to one colour and one ring flag per plot pixel, and lists the pixel offsets
 * for discs and rings. The constructor does the whole reduction; afterwards the grid is only read.
 */
#include "cli/map/point_grid.h"

namespace zelmora::cli {

PointGrid::PointGrid(const MapPicture& picture, const MapLayout& layout)
    : m_width(layout.plot.width()),
      m_height(layout.plot.height()),
      m_colours(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), kNoColour),
      m_rings(m_colours.size(), false) {
  const std::span<const PlanePoint> points = picture.points->points();
  const std::span<const PartRun> runs = picture.points->parts();
  const QPoint origin = layout.plot.topLeft();
  for (std::size_t r = 0; r < runs.size(); ++r) {
    // Colours are matched to runs by position, so runColours needs an entry for each run, in the
    // same order.
    const ColourCode code = layout.runColours[r];
    for (std::size_t i = runs[r].first; i < runs[r].first + runs[r].count; ++i) {
      const QPoint at = layout.frame.pixel(points[i].h, points[i].v) - origin;
      if (at.x() < 0 || at.y() < 0 || at.x() >= m_width || at.y() >= m_height) {
        continue;
      }
      ColourCode& cell = m_colours[index(at.x(), at.y())];
      // A coloured point replaces whatever is there, so the later one wins; a grey point changes
      // only an empty cell.
      if (code != kGreyCode || cell == kNoColour) {
        cell = code;
      }
      // Kept apart from the colour, so a ringed point still gets its ring when another point
      // covers it.
      if (picture.points->ringed(i)) {
        m_rings[index(at.x(), at.y())] = true;
      }
    }
  }
}

int ringRadius(int pointRadius) noexcept {
  return pointRadius + 5;
}

std::vector<QPoint> discOffsets(int radius) {
  std::vector<QPoint> offsets;
  for (int dy = -radius; dy <= radius; ++dy) {
    for (int dx = -radius; dx <= radius; ++dx) {
      // The added radius stands in for half a pixel more reach: radius 1 fills the whole 3 by 3
      // square, radius 2 keeps (2, 1) but drops (2, 2), and radius 0 is one pixel.
      if (dx * dx + dy * dy <= radius * radius + radius) {
        offsets.emplace_back(dx, dy);
      }
    }
  }
  return offsets;
}

std::vector<QPoint> ringOffsets(int radius) {
  std::vector<QPoint> offsets;
  const int outer = radius + 1;
  for (int dy = -outer; dy <= outer; ++dy) {
    for (int dx = -outer; dx <= outer; ++dx) {
      const int square = dx * dx + dy * dy;
      // For radius 5 this keeps distances above 4 and up to 6.
      if (square > (radius - 1) * (radius - 1) && square <= outer * outer) {
        offsets.emplace_back(dx, dy);
      }
    }
  }
  return offsets;
}

}  // namespace zelmora::cli
