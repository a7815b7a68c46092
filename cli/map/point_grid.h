// The points as the plot's pixels see them: the colour of the point drawn last at each pixel,
// and the pixels the mark rings. Drawing then costs one pass over the plot however many
// objects there are, and an SVG holds at most one element per pixel and colour.
#pragma once

#include <QPoint>
#include <vector>

#include "cli/map/map_layout.h"

namespace zelmora::cli {

class PointGrid {
 public:
  // Every point of the picture at the pixel its layout's frame gives; points outside the plot
  // are dropped. A grey point never covers a coloured one.
  PointGrid(const MapPicture& picture, const MapLayout& layout);

  // column and row from the plot's top left corner, inside the plot.
  [[nodiscard]] ColourCode colourAt(int column, int row) const {
    return m_colours[index(column, row)];
  }
  [[nodiscard]] bool ringAt(int column, int row) const { return m_rings[index(column, row)]; }
  [[nodiscard]] int width() const noexcept { return m_width; }
  [[nodiscard]] int height() const noexcept { return m_height; }

 private:
  [[nodiscard]] std::size_t index(int column, int row) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(m_width) +
           static_cast<std::size_t>(column);
  }

  int m_width = 0;
  int m_height = 0;
  std::vector<ColourCode> m_colours;
  std::vector<bool> m_rings;
};

// The radius of the mark's ring around a point of this radius.
[[nodiscard]] int ringRadius(int pointRadius) noexcept;
// The pixels of a disc of 2r + 1 across, and of a ring 2 pixels wide at radius r, around (0, 0).
[[nodiscard]] std::vector<QPoint> discOffsets(int radius);
[[nodiscard]] std::vector<QPoint> ringOffsets(int radius);

}  // namespace zelmora::cli
