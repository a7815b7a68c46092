/*
 * Fits an extent into the plot with a single scale, then derives from it the range the plot really
 * shows. Both conversions start from that range, so ticks and points share one mapping.
 */
#include "cli/map/plane_frame.h"

#include <algorithm>
#include <cmath>

namespace zelmora::cli {
namespace {

constexpr double kPixelLimit = 1e6;

// Clamped before the cast, because converting a double beyond int's range is undefined. Floor, not
// truncation, sends -0.5 to -1; truncation would move it into pixel 0.
int heldPixel(double at) {
  return static_cast<int>(std::floor(std::clamp(at, -kPixelLimit, kPixelLimit)));
}

}  // namespace

PlaneFrame::PlaneFrame(const PlaneExtent& extent, const QRect& plot) : m_plot(plot) {
  double hSpan = extent.hHigh - extent.hLow;
  double vSpan = extent.vHigh - extent.vLow;
  if (hSpan <= 0 && vSpan <= 0) {
    hSpan = 2;
    vSpan = 2;
  }
  const double width = plot.width();
  const double height = plot.height();
  if (hSpan > 0 && vSpan > 0) {
    // The smaller ratio lets both spans fit: 10 by 10 units in 800 by 600 pixels give 60, and
    // about 13.3 units then show across.
    m_scale = std::min(width / hSpan, height / vSpan);
  } else {
    m_scale = hSpan > 0 ? width / hSpan : height / vSpan;
  }
  const double hMiddle = (extent.hLow + extent.hHigh) / 2;
  const double vMiddle = (extent.vLow + extent.vHigh) / 2;
  m_visible = {hMiddle - width / m_scale / 2, hMiddle + width / m_scale / 2,
               vMiddle - height / m_scale / 2, vMiddle + height / m_scale / 2};
}

QPointF PlaneFrame::point(double h, double v) const noexcept {
  return {m_plot.left() + (h - m_visible.hLow) * m_scale,
          m_plot.top() + (m_visible.vHigh - v) * m_scale};
}

QPoint PlaneFrame::pixel(double h, double v) const noexcept {
  const QPointF at = point(h, v);
  return {heldPixel(at.x()), heldPixel(at.y())};
}

}  // namespace zelmora::cli
