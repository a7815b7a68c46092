// Renders the window's XPM icon as a square PNG of the given size for the desktop icon theme.
// Usage: zelmora-icon-png IN.xpm SIZE OUT.png
#include <QImage>
#include <QString>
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
    std::fprintf(stderr, "usage: zelmora-icon-png IN.xpm SIZE OUT.png (SIZE 1..%d)\n", kMaxSize);
    return 2;
  }
  const QImage source(QString::fromLocal8Bit(argv[1]), "XPM");
  if (source.isNull() || source.width() != source.height()) {
    std::fprintf(stderr, "zelmora-icon-png: %s is no square XPM image\n", argv[1]);
    return 1;
  }
  // Whole multiples keep the hand-drawn pixels sharp; other sizes are filtered.
  const auto mode = size % source.width() == 0 ? Qt::FastTransformation : Qt::SmoothTransformation;
  const QImage icon =
      source.convertToFormat(QImage::Format_ARGB32).scaled(size, size, Qt::IgnoreAspectRatio, mode);
  if (!icon.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "zelmora-icon-png: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
