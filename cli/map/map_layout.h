// What a map shows and where each thing goes in the picture. The places follow from the picture
// size and the points alone, never from font metrics, so a test can compute where a point lands.
#pragma once

#include <QRect>
#include <QRgb>
#include <QSize>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cli/map/map_palette.h"
#include "cli/map/map_points.h"
#include "cli/map/plane.h"
#include "cli/map/plane_frame.h"

namespace zelmora::cli {

// A legend is drawn for at most this many parts with points.
inline constexpr std::size_t kLegendLimit = 20;

// The mark's search box on the drawn plane.
struct MapBox {
  double hLow = 0;
  double hHigh = 0;
  double vLow = 0;
  double vHigh = 0;
};

struct MapPicture {
  QSize size{1600, 1200};
  Plane plane = Plane::XZ;
  std::string title;  // UTF-8
  std::string note;   // what is left out; empty when nothing is
  const MapPoints* points = nullptr;
  std::optional<std::int32_t> highlighted;  // --part: this part in colour, the rest in grey
  std::optional<MapBox> box;
  // --area: what the plot shows, as large as it fits, instead of every point and the box.
  std::optional<PlaneExtent> area;
};

struct LegendEntry {
  QRgb colour = 0;
  std::string text;  // UTF-8
};

struct MapLayout {
  int fontPixels = 0;
  QRect title;
  QRect note;
  QRect plot;
  PlaneFrame frame;
  double tickStep = 1;
  int pointRadius = 0;  // a point is a disc of 2r + 1 pixels across
  QRect legend;         // empty without a legend
  std::vector<LegendEntry> legendEntries;
  std::vector<ColourCode> runColours;  // one per part run of the points, kNoColour when empty
};

// The layout of picture; its points must be set and its size at least 160 x 120.
[[nodiscard]] MapLayout layoutMap(const MapPicture& picture);

}  // namespace zelmora::cli
