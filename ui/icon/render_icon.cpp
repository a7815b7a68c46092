// Renders the SVG icon as a square image of the given size, in the format the output's suffix
// names: PNG for the icon theme, XPM for the window.
// Usage: zelmora-icon-render IN.svg SIZE OUT.png|OUT.xpm
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <charconv>
#include <cstdio>
#include <string_view>

namespace {

constexpr int kMaxSize = 1024;

bool parseSize(std::string_view text, int& size) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  return error == std::errc{} && end == text.data() + text.size() && size > 0 && size <= kMaxSize;
}

}  // namespace

int main(int argc, char** argv) {
  int size = 0;
  if (argc != 4 || !parseSize(argv[2], size)) {
    std::fprintf(stderr, "usage: zelmora-icon-render IN.svg SIZE OUT.png|OUT.xpm (SIZE 1..%d)\n",
                 kMaxSize);
    return 2;
  }
  QSvgRenderer drawing(QString::fromLocal8Bit(argv[1]));
  if (!drawing.isValid()) {
    std::fprintf(stderr, "zelmora-icon-render: %s is no SVG drawing\n", argv[1]);
    return 1;
  }
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter painter(&icon);
  drawing.render(&painter);
  painter.end();
  if (!icon.save(QString::fromLocal8Bit(argv[3]))) {
    std::fprintf(stderr, "zelmora-icon-render: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
