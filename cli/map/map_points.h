// The positions a map draws, held compactly: two floats per object in the drawn plane, a bit for
// the objects the mark rings, and each part as a run of consecutive points. Objects that cannot
// be placed are only counted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/map/plane_frame.h"

namespace zelmora::cli {

// Beyond this on either drawn axis an object would squash the rest into a corner.
inline constexpr double kFarLimit = 1e9;

struct PlanePoint {
  float h = 0;  // to the right
  float v = 0;  // up the picture
};

struct PartRun {
  std::int32_t part = 0;
  std::string name;  // UTF-8
  std::size_t first = 0;
  std::size_t count = 0;
};

class MapPoints {
 public:
  // Room for this many points, so that the store grows once.
  void reserve(std::size_t points);
  // The points added from now on outside area (edges included in it) are left out and counted.
  void keepWithin(const PlaneExtent& area) { m_area = area; }
  // The points added from now on belong to part k.
  void beginPart(std::int32_t k, std::string name);
  // One listed object of the current part. It is left out and counted when h or v is NaN or
  // infinite, or lies beyond ±kFarLimit.
  void add(float h, float v, bool ringed);

  [[nodiscard]] std::span<const PlanePoint> points() const noexcept { return m_points; }
  [[nodiscard]] bool ringed(std::size_t i) const { return m_ringed[i]; }
  [[nodiscard]] std::span<const PartRun> parts() const noexcept { return m_parts; }

  [[nodiscard]] std::int64_t listed() const noexcept { return m_listed; }
  [[nodiscard]] std::int64_t nonFinite() const noexcept { return m_nonFinite; }
  [[nodiscard]] std::int64_t beyondLimit() const noexcept { return m_beyondLimit; }
  [[nodiscard]] std::int64_t outsideArea() const noexcept { return m_outsideArea; }
  [[nodiscard]] std::int64_t ringedCount() const noexcept { return m_ringedCount; }
  // The smallest extent that holds every point; nothing when there is no point.
  [[nodiscard]] std::optional<PlaneExtent> extent() const noexcept;

 private:
  std::vector<PlanePoint> m_points;
  std::vector<bool> m_ringed;
  std::vector<PartRun> m_parts;
  std::int64_t m_listed = 0;
  std::int64_t m_nonFinite = 0;
  std::int64_t m_beyondLimit = 0;
  std::int64_t m_outsideArea = 0;
  std::optional<PlaneExtent> m_area;
  std::int64_t m_ringedCount = 0;
  PlaneExtent m_extent{};
};

}  // namespace zelmora::cli
