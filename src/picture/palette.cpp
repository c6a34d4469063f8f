/*
 * Holds parallel tables indexed by one colour number, 0 to 15: the colour as fractions, the same
 * colour as text, and its monochrome hatch. No table is computed from another, so a changed or
 * reordered colour has to be edited in both of the first two, and a reordered one moves its hatch
 * too.
 */
#include "picture/palette.h"

namespace picpress {
namespace {

// Splits 0xRRGGBB into its three bytes and scales each to 0 to 1: 0xFF7F0E gives 1, 127/255 (about
// 0.498) and 14/255 (about 0.055).
constexpr Rgb Hex(unsigned value) {
  return Rgb{static_cast<double>((value >> 16) & 0xFF) / 255.0,
             static_cast<double>((value >> 8) & 0xFF) / 255.0, static_cast<double>(value & 0xFF) / 255.0};
}

}  // namespace

const std::array<Rgb, 16> kPalette = {
    Hex(0x000000), Hex(0x203864), Hex(0x1F77B4), Hex(0xD62728), Hex(0x2CA02C), Hex(0xFF7F0E),
    Hex(0x9467BD), Hex(0x8C564B), Hex(0xE377C2), Hex(0x7F7F7F), Hex(0xBCBD22), Hex(0x17BECF),
    Hex(0x393B79), Hex(0x637939), Hex(0x8C6D31), Hex(0x843C39),
};

const std::array<const char*, 16> kPaletteNames = {
    "#000000", "#203864", "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b",
    "#e377c2", "#7f7f7f", "#bcbd22", "#17becf", "#393b79", "#637939", "#8c6d31", "#843c39",
};

// Close patterns for the colours 1-2-3 gives its data ranges, wider ones after them.
const std::array<Hatch, 16> kHatches = {{
    {Hatch::Kind::Solid, 0, 0, 0, 0},
    {Hatch::Kind::Lines, 45, 45, 24, 3},
    {Hatch::Kind::Lines, 135, 135, 24, 3},
    {Hatch::Kind::Lines, 0, 0, 24, 3},
    {Hatch::Kind::Lines, 90, 90, 24, 3},
    {Hatch::Kind::Lines, 0, 90, 32, 3},
    {Hatch::Kind::Lines, 45, 135, 32, 3},
    {Hatch::Kind::Dots, 0, 0, 24, 8},
    {Hatch::Kind::Lines, 45, 45, 48, 3},
    {Hatch::Kind::Lines, 135, 135, 48, 3},
    {Hatch::Kind::Lines, 0, 0, 48, 3},
    {Hatch::Kind::Lines, 90, 90, 48, 3},
    {Hatch::Kind::Lines, 0, 90, 64, 3},
    {Hatch::Kind::Lines, 45, 135, 64, 3},
    {Hatch::Kind::Dots, 0, 0, 48, 10},
    {Hatch::Kind::Lines, 45, 45, 14, 6},
}};

}  // namespace picpress
