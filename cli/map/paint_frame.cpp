/*
 * Draws the parts of a map that are lines and text, at positions already settled in the layout.
 * The picture supplies the wording and the box, and the layout supplies rectangles, font size,
 * tick step and the frame that turns plane positions into pixels. Callers run paintFrame before
 * the points, so that grid lines lie under them, and paintBox after, so that the dashes stay
 * visible. Both work in the picture's pixel coordinates, so the painter must carry no other
 * transform.
 */
#include "cli/map/paint_frame.h"

#include <QFont>
#include <QFontMetrics>
#include <QString>
#include <algorithm>

#include "cli/map/round_ticks.h"

namespace zelmora::cli {
namespace {

// Also the margin by which paintBox holds a far corner outside the plot, so it must stay larger
// than half the box's pen width.
constexpr int kTickLength = 6;

// Sized in pixels, not points, so that text keeps its proportion to the layout's rectangles
// whatever the device's resolution.
QFont fontOf(int pixels, bool bold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QString text(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

// The title is bold and a quarter larger than the rest: 20 pixels for a font of 16. It is
// shortened in the middle, which keeps the start of the file name and the counts at the end; the
// note loses its end instead.
void paintTitle(QPainter& painter, const MapPicture& picture, const MapLayout& layout) {
  painter.setPen(QColor::fromRgb(kTextColour));
  painter.setFont(fontOf(layout.fontPixels * 5 / 4, true));
  const QFontMetrics titleMetrics(painter.font());
  painter.drawText(
      layout.title, Qt::AlignLeft | Qt::AlignVCenter,
      titleMetrics.elidedText(text(picture.title), Qt::ElideMiddle, layout.title.width()));
  if (!picture.note.empty()) {
    painter.setFont(fontOf(layout.fontPixels));
    const QFontMetrics noteMetrics(painter.font());
    painter.drawText(
        layout.note, Qt::AlignLeft | Qt::AlignVCenter,
        noteMetrics.elidedText(text(picture.note), Qt::ElideRight, layout.note.width()));
  }
}

// Grid lines go first, then the border and the labels over them. Ticks are taken from the range
// the frame really shows, which is wider than the data along one axis when the proportions differ.
void paintAxes(QPainter& painter, const MapPicture& picture, const MapLayout& layout) {
  const QRect& plot = layout.plot;
  const PlaneExtent& shown = layout.frame.visible();
  const std::vector<double> across = ticksWithin(shown.hLow, shown.hHigh, layout.tickStep);
  const std::vector<double> up = ticksWithin(shown.vLow, shown.vHigh, layout.tickStep);
  // The far edges are computed from width and height because QRect::right() and bottom() give the
  // last pixel inside: a plot at 100 and 800 wide ends at 900 here, where right() says 899.
  const double left = plot.left();
  const double right = plot.left() + plot.width();
  const double top = plot.top();
  const double bottom = plot.top() + plot.height();

  painter.setPen(QPen(QColor::fromRgb(kGridLineColour), 1));
  // Only x is taken from the point, so the zero passed for the other axis has no effect; the loop
  // over v does the same with y.
  for (const double h : across) {
    const double x = layout.frame.point(h, 0).x();
    painter.drawLine(QPointF(x, top), QPointF(x, bottom));
  }
  for (const double v : up) {
    const double y = layout.frame.point(0, v).y();
    painter.drawLine(QPointF(left, y), QPointF(right, y));
  }

  painter.setPen(QPen(QColor::fromRgb(kTextColour), 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(QRectF(left, top, plot.width(), plot.height()));
  painter.setFont(fontOf(layout.fontPixels));
  const int font = layout.fontPixels;
  for (const double h : across) {
    const double x = layout.frame.point(h, 0).x();
    painter.drawLine(QPointF(x, bottom), QPointF(x, bottom + kTickLength));
    // The label's box is ten font sizes wide and centred on the tick, so the text sits under its
    // line whatever its length.
    painter.drawText(QRectF(x - font * 5, bottom + kTickLength, font * 10, font * 1.5),
                     Qt::AlignHCenter | Qt::AlignTop, text(tickLabel(h, layout.tickStep)));
  }
  for (const double v : up) {
    const double y = layout.frame.point(0, v).y();
    painter.drawLine(QPointF(left - kTickLength, y), QPointF(left, y));
    // The box ends a third of the font size before the tick, and right alignment lines up the last
    // digits of short and long labels.
    painter.drawText(QRectF(0, y - font, left - kTickLength - font / 3.0, font * 2),
                     Qt::AlignRight | Qt::AlignVCenter, text(tickLabel(v, layout.tickStep)));
  }

  // Arrows say which way each axis grows.
  painter.setFont(fontOf(font, true));
  const QString acrossName = QString::fromUtf8(horizontalName(picture.plane)) + " →";
  // Placed below the tick labels: with a font of 16 they end 30 pixels under the plot, and this
  // line begins at 32.
  painter.drawText(QRectF(left, bottom + font * 2, plot.width(), font * 1.8), Qt::AlignCenter,
                   acrossName);
  const QString upName = "↑ " + QString::fromUtf8(verticalName(picture.plane));
  // Centred on the plot's left edge, in the gap between the note and the plot, and aligned to the
  // bottom so that it stands right above the axis.
  painter.drawText(
      QRectF(left - font * 5, layout.note.bottom() + 1, font * 10, top - layout.note.bottom() - 2),
      Qt::AlignHCenter | Qt::AlignBottom, upName);
}

void paintLegend(QPainter& painter, const MapLayout& layout) {
  if (layout.legendEntries.empty()) {
    return;
  }
  const int font = layout.fontPixels;
  // One and a half font sizes per entry: a font of 16 gives rows of 24, with the 16 pixel dot
  // lowered by 4 to centre it.
  const int row = font * 3 / 2;
  painter.setFont(fontOf(font));
  const QFontMetrics metrics(painter.font());
  int y = layout.legend.top();
  for (const LegendEntry& entry : layout.legendEntries) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgb(entry.colour));
    painter.drawEllipse(QRectF(layout.legend.left(), y + (row - font) / 2.0, font, font));
    painter.setPen(QColor::fromRgb(kTextColour));
    // The text starts one and a half font sizes in, past the dot, and its width shrinks by as
    // much, so that shortening stops it at the legend's right edge.
    const QRect line(layout.legend.left() + font * 3 / 2, y, layout.legend.width() - font * 3 / 2,
                     row);
    painter.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                     metrics.elidedText(text(entry.text), Qt::ElideRight, line.width()));
    y += row;
  }
  // The last entry's colour would otherwise fill whatever the caller draws next.
  painter.setBrush(Qt::NoBrush);
}

}  // namespace

void paintFrame(QPainter& painter, const MapPicture& picture, const MapLayout& layout) {
  // These hints stay set on the painter after the return; a caller that needs hard pixel edges has
  // to switch antialiasing off again.
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  paintTitle(painter, picture, layout);
  paintAxes(painter, picture, layout);
  paintLegend(painter, layout);
}

void paintBox(QPainter& painter, const MapPicture& picture, const MapLayout& layout) {
  if (!picture.box) {
    return;
  }
  const MapBox& box = *picture.box;
  // The clip, pen and brush are put back by the restore below, so that rings drawn afterwards with
  // the same painter are not cut at the plot's edge.
  painter.save();
  painter.setClipRect(layout.plot);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor::fromRgb(kBoxColour), 2, Qt::DashLine));
  painter.setBrush(Qt::NoBrush);
  // Held just outside the plot: a far corner would overflow the painter's fixed-point coordinates.
  const QRectF around =
      QRectF(layout.plot).adjusted(-kTickLength, -kTickLength, kTickLength, kTickLength);
  // With the plot's left edge at 100, a corner at -4e9 is held at 94. The side drawn there falls
  // under the clip, so a box reaching past the plot shows no false edge along the border.
  const auto held = [&around](QPointF at) {
    return QPointF(std::clamp(at.x(), around.left(), around.right()),
                   std::clamp(at.y(), around.top(), around.bottom()));
  };
  // Rows grow downwards, so the top left corner pairs hLow with vHigh.
  painter.drawRect(QRectF(held(layout.frame.point(box.hLow, box.vHigh)),
                          held(layout.frame.point(box.hHigh, box.vLow))));
  painter.restore();
}

}  // namespace zelmora::cli
