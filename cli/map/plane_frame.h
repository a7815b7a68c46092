// Where a plane position lands in the picture: one scale for both axes, so that distances read
// the same across and up, with the extent centred in the plot.
#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>

namespace zelmora::cli {

struct PlaneExtent {
  double hLow = 0;
  double hHigh = 0;
  double vLow = 0;
  double vHigh = 0;
};

class PlaneFrame {
 public:
  // The extent widened along one axis to the plot's proportions; a zero span is widened to 2
  // around its middle first. plot must not be empty.
  PlaneFrame(const PlaneExtent& extent, const QRect& plot);

  // The pixel whose square holds (h, v): column from the left of the picture, row from the top.
  // It may lie outside the plot; coordinates far outside are held at a million pixels.
  [[nodiscard]] QPoint pixel(double h, double v) const noexcept;
  // The same place without rounding, for lines drawn by a painter.
  [[nodiscard]] QPointF point(double h, double v) const noexcept;
  // What the plot shows, edge to edge.
  [[nodiscard]] const PlaneExtent& visible() const noexcept { return m_visible; }
  [[nodiscard]] const QRect& plot() const noexcept { return m_plot; }
  // Pixels per unit of the file.
  [[nodiscard]] double scale() const noexcept { return m_scale; }

 private:
  QRect m_plot;
  PlaneExtent m_visible;
  double m_scale = 1;
};

}  // namespace zelmora::cli
