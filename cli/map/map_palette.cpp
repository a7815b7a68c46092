#include "cli/map/map_palette.h"

#include <array>

namespace zelmora::cli {
namespace {

// Dark enough to read on white, alternating warm and cool.
constexpr std::array<QRgb, kPaletteSize> kPalette = {
    0xff1f5fbf,  // blue
    0xffe8590c,  // orange
    0xff2b9348,  // green
    0xffc2185b,  // crimson
    0xff6a4c93,  // purple
    0xffb08900,  // ochre
    0xff0097a7,  // teal
    0xffd62828,  // red
    0xff5c7c00,  // olive
    0xff8e44ad,  // violet
    0xff00695c,  // pine
    0xfff08c00,  // amber
    0xff3949ab,  // indigo
    0xffa0522d,  // sienna
    0xff7cb342,  // lime
    0xffad1457,  // raspberry
    0xff0288d1,  // sky
    0xff795548,  // brown
    0xffe91e63,  // pink
    0xff33691e,  // moss
};

}  // namespace

ColourCode partColourCode(std::int64_t rank) noexcept {
  return static_cast<ColourCode>(1 + rank % kPaletteSize);
}

QRgb colourOf(ColourCode code) noexcept {
  return code == kGreyCode ? kOtherPartsGrey : kPalette[static_cast<std::size_t>(code - 1)];
}

}  // namespace zelmora::cli
