// A map as a raster image. The points and rings go straight into the pixels: at millions of
// points a painter's cost per call would outweigh everything else.
#pragma once

#include <QImage>

#include "cli/map/map_layout.h"

namespace zelmora::cli {

// Needs a QGuiApplication for the fonts.
[[nodiscard]] QImage drawMapImage(const MapPicture& picture);

}  // namespace zelmora::cli
