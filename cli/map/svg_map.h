// A map as an SVG document. Its points come from the same pixel grid as the PNG's, one element
// per pixel and colour (runs of single pixels along a row as one), so the document stays bounded
// by the picture size however many objects the file holds.
#pragma once

#include <QIODevice>

#include "cli/map/map_layout.h"

namespace zelmora::cli {

// Writes the document to device. Needs a QGuiApplication for the fonts.
void writeMapSvg(const MapPicture& picture, QIODevice& device);

}  // namespace zelmora::cli
