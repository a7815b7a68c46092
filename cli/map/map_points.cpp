/*
 * Sorts each listed object into a stored point or one of three counts of those left out. The
 * points, their ring bits and the part runs grow together, so index i means the same point in both
 * vectors.
 */
#include "cli/map/map_points.h"

#include <algorithm>
#include <cmath>

namespace zelmora::cli {

void MapPoints::reserve(std::size_t points) {
  m_points.reserve(points);
  m_ringed.reserve(points);
}

void MapPoints::beginPart(std::int32_t k, std::string name) {
  // A part that gets no points keeps its run, with count 0.
  m_parts.push_back({.part = k, .name = std::move(name), .first = m_points.size()});
}

void MapPoints::add(float h, float v, bool ringed) {
  ++m_listed;
  // Must come first: NaN fails every comparison below and would be stored.
  if (!std::isfinite(h) || !std::isfinite(v)) {
    ++m_nonFinite;
    return;
  }
  if (std::fabs(h) > kFarLimit || std::fabs(v) > kFarLimit) {
    ++m_beyondLimit;
    return;
  }
  if (m_area && (h < m_area->hLow || h > m_area->hHigh || v < m_area->vLow || v > m_area->vHigh)) {
    ++m_outsideArea;
    return;
  }
  // The first point sets the extent, or the initial zeros would pull the origin into it.
  if (m_points.empty()) {
    m_extent = {h, h, v, v};
  } else {
    m_extent.hLow = std::min<double>(m_extent.hLow, h);
    m_extent.hHigh = std::max<double>(m_extent.hHigh, h);
    m_extent.vLow = std::min<double>(m_extent.vLow, v);
    m_extent.vHigh = std::max<double>(m_extent.vHigh, v);
  }
  m_points.push_back({h, v});
  m_ringed.push_back(ringed);
  m_ringedCount += ringed ? 1 : 0;
  // Needs a beginPart before the first stored point.
  ++m_parts.back().count;
}

std::optional<PlaneExtent> MapPoints::extent() const noexcept {
  if (m_points.empty()) {
    return std::nullopt;
  }
  return m_extent;
}

}  // namespace zelmora::cli
