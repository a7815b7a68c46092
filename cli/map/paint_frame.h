// What a map draws with a painter, the same on a PNG and an SVG: the title and the note, the
// grid, the axes with their ticks, the legend, and the mark's box.
#pragma once

#include <QPainter>

#include "cli/map/map_layout.h"

namespace zelmora::cli {

// Everything but the points, the box and the rings, on a background already filled.
void paintFrame(QPainter& painter, const MapPicture& picture, const MapLayout& layout);
// The search box of the mark, dashed, clipped to the plot; nothing without a box.
void paintBox(QPainter& painter, const MapPicture& picture, const MapLayout& layout);

}  // namespace zelmora::cli
