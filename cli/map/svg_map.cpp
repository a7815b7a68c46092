/*
 * Writes the map as vector elements through one QPainter from start to end: background, frame,
 * points colour by colour, box, rings. Elements drawn later lie on top, so this order is also the
 * stacking order of the document. The grid is built once and then scanned once for each colour
 * code, which keeps elements of one colour together.
 */
#include "cli/map/svg_map.h"

#include <QPainter>
#include <QSvgGenerator>

#include "cli/map/paint_frame.h"
#include "cli/map/point_grid.h"

namespace zelmora::cli {
namespace {

// Single pixels: each run of one colour along a row becomes one rectangle.
void paintPixelRuns(QPainter& painter, const MapLayout& layout, const PointGrid& grid,
                    ColourCode code) {
  // Relies on the caller having switched the pen off; an outline would make each rectangle larger
  // than its pixels.
  painter.setBrush(QColor::fromRgb(colourOf(code)));
  for (int row = 0; row < grid.height(); ++row) {
    // The header has no increment because the body moves column itself, by one on a miss or past
    // the whole run. Cells 3 to 6 of one colour become a rectangle at 3, four wide.
    for (int column = 0; column < grid.width();) {
      if (grid.colourAt(column, row) != code) {
        ++column;
        continue;
      }
      const int start = column;
      while (column < grid.width() && grid.colourAt(column, row) == code) {
        ++column;
      }
      painter.drawRect(
          QRect(layout.plot.left() + start, layout.plot.top() + row, column - start, 1));
    }
  }
}

void paintDiscs(QPainter& painter, const MapLayout& layout, const PointGrid& grid,
                ColourCode code) {
  painter.setBrush(QColor::fromRgb(colourOf(code)));
  // Half a pixel more than the layout's radius, so that radius 2 spans 5 pixels as the raster disc
  // does. The centre is shifted by half a pixel too, to the middle of its cell.
  const double radius = layout.pointRadius + 0.5;
  for (int row = 0; row < grid.height(); ++row) {
    for (int column = 0; column < grid.width(); ++column) {
      if (grid.colourAt(column, row) == code) {
        painter.drawEllipse(
            QPointF(layout.plot.left() + column + 0.5, layout.plot.top() + row + 0.5), radius,
            radius);
      }
    }
  }
}

// Leaves its own pen and an empty brush on the painter, which is harmless only because nothing is
// drawn after it.
void paintRings(QPainter& painter, const MapLayout& layout, const PointGrid& grid) {
  painter.setPen(QPen(QColor::fromRgb(kRingColour), 2));
  painter.setBrush(Qt::NoBrush);
  const double radius = ringRadius(layout.pointRadius);
  for (int row = 0; row < grid.height(); ++row) {
    for (int column = 0; column < grid.width(); ++column) {
      if (grid.ringAt(column, row)) {
        painter.drawEllipse(
            QPointF(layout.plot.left() + column + 0.5, layout.plot.top() + row + 0.5), radius,
            radius);
      }
    }
  }
}

}  // namespace

void writeMapSvg(const MapPicture& picture, QIODevice& device) {
  const MapLayout layout = layoutMap(picture);
  QSvgGenerator generator;
  generator.setOutputDevice(&device);
  generator.setSize(picture.size);
  // The view box equals the size in pixels, so layout coordinates go into the document unscaled.
  generator.setViewBox(QRect(QPoint(0, 0), picture.size));
  generator.setTitle(QString::fromStdString(picture.title));

  QPainter painter(&generator);
  painter.fillRect(QRect(QPoint(0, 0), picture.size), QColor::fromRgb(kBackground));
  paintFrame(painter, picture, layout);

  const PointGrid grid(picture, layout);
  // Antialiasing is off for single pixels, whose neighbouring rectangles would otherwise show
  // faint seams, and on for discs, which need smooth edges. It overrides the hint that paintFrame
  // left on.
  painter.setRenderHint(QPainter::Antialiasing, layout.pointRadius > 0);
  painter.setPen(Qt::NoPen);
  // The grey of the parts not asked for first, so that no grey disc covers a coloured one.
  for (ColourCode code = kGreyCode; code >= 1; --code) {
    // At radius 0 a point is one pixel, so neighbours can be merged into runs. Larger discs
    // overlap and are drawn one by one; where two coloured ones meet, the lower code ends on top.
    if (layout.pointRadius == 0) {
      paintPixelRuns(painter, layout, grid, code);
    } else {
      paintDiscs(painter, layout, grid, code);
    }
  }
  // Drawn after the points and before the rings, the same stacking as in the raster picture.
  paintBox(painter, picture, layout);
  paintRings(painter, layout, grid);
  // Ending the painter completes the document on the device, so a caller can check for write
  // errors as soon as this function returns.
  painter.end();
}

}  // namespace zelmora::cli
