/*
 * Builds the raster picture in layers: frame, grey discs, coloured discs, box, rings. The frame
 * and the box go through a QPainter, while discs and rings are written straight into the image's
 * memory by stamp, which reads the grid and never the pixels already set. Later layers overwrite
 * earlier ones, so the order of the calls decides what stays visible.
 */
#include "cli/map/png_map.h"

#include <QPainter>

#include "cli/map/paint_frame.h"
#include "cli/map/point_grid.h"

namespace zelmora::cli {
namespace {

// Sets the pixels at offsets around every grid cell that passes the filter, clipped to the plot.
template <typename Filter, typename ColourAt>
void stamp(QImage& image, const MapLayout& layout, const PointGrid& grid,
           const std::vector<QPoint>& offsets, Filter filter, ColourAt colourAt) {
  const QRect& plot = layout.plot;
  // Rows are stepped by the image's own line length, counted in pixels, since a line may be longer
  // than the picture is wide.
  const auto lineWords =
      static_cast<std::ptrdiff_t>(image.bytesPerLine()) / static_cast<std::ptrdiff_t>(sizeof(QRgb));
  auto* const pixels = reinterpret_cast<QRgb*>(image.bits());
  for (int row = 0; row < grid.height(); ++row) {
    for (int column = 0; column < grid.width(); ++column) {
      if (!filter(column, row)) {
        continue;
      }
      const QRgb colour = colourAt(column, row);
      for (const QPoint& offset : offsets) {
        const int x = column + offset.x();
        const int y = row + offset.y();
        // A disc or ring near the border is cut here; without the test it would run into the
        // margins or outside the image.
        if (x >= 0 && y >= 0 && x < grid.width() && y < grid.height()) {
          pixels[(y + plot.top()) * lineWords + x + plot.left()] = colour;
        }
      }
    }
  }
}

}  // namespace

QImage drawMapImage(const MapPicture& picture) {
  const MapLayout layout = layoutMap(picture);
  // Four bytes per pixel, which is what lets stamp treat the memory as QRgb.
  QImage image(picture.size, QImage::Format_RGB32);
  image.fill(kBackground);
  {
    // The block ends this painter before stamp touches the pixels, so that the two never work on
    // the image at once.
    QPainter painter(&image);
    paintFrame(painter, picture, layout);
  }

  const PointGrid grid(picture, layout);
  const std::vector<QPoint> disc = discOffsets(layout.pointRadius);
  const auto colourAt = [&grid](int column, int row) {
    return colourOf(grid.colourAt(column, row));
  };
  // The grey of the parts not asked for first, so that no grey disc covers a coloured one.
  stamp(
      image, layout, grid, disc,
      [&grid](int column, int row) { return grid.colourAt(column, row) == kGreyCode; }, colourAt);
  stamp(
      image, layout, grid, disc,
      [&grid](int column, int row) {
        const ColourCode code = grid.colourAt(column, row);
        return code != kNoColour && code != kGreyCode;
      },
      colourAt);

  {
    // A second painter, because the box must cover the discs and yet lie under the rings.
    QPainter painter(&image);
    paintBox(painter, picture, layout);
  }
  stamp(
      image, layout, grid, ringOffsets(ringRadius(layout.pointRadius)),
      [&grid](int column, int row) { return grid.ringAt(column, row); },
      [](int, int) { return kRingColour; });
  return image;
}

}  // namespace zelmora::cli
