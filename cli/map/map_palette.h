// The colours of a map. Parts take the palette in turn, and each colour differs from the one
// before and after it in hue and lightness, so that neighbouring parts never look alike.
#pragma once

#include <QRgb>
#include <cstdint>

namespace zelmora::cli {

inline constexpr int kPaletteSize = 20;
inline constexpr QRgb kBackground = 0xffffffff;
inline constexpr QRgb kOtherPartsGrey = 0xffcdcdcd;
inline constexpr QRgb kRingColour = 0xff000000;
inline constexpr QRgb kBoxColour = 0xff303030;
inline constexpr QRgb kTextColour = 0xff202020;
inline constexpr QRgb kGridLineColour = 0xffececec;

// A colour as one byte per pixel: none, a palette entry, or the grey of the parts not asked for.
using ColourCode = std::uint8_t;
inline constexpr ColourCode kNoColour = 0;
inline constexpr ColourCode kGreyCode = kPaletteSize + 1;

// The code of the part drawn rank-th (from 0) among the parts that have points.
[[nodiscard]] ColourCode partColourCode(std::int64_t rank) noexcept;
// The colour of a code other than kNoColour.
[[nodiscard]] QRgb colourOf(ColourCode code) noexcept;

}  // namespace zelmora::cli
