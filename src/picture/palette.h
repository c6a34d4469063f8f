#pragma once
// The colours of the chart commands 0xB0 to 0xBF, and the hatch patterns that stand for them
// in a monochrome picture.
#include <array>

namespace picpress {

struct Rgb {
  double r;
  double g;
  double b;
};

// Colour n is command 0xB0 + n. Dark colours first (1-2-3 draws its frame and titles with the
// first two), then well-told-apart hues for the data ranges, all of them legible on white.
extern const std::array<Rgb, 16> kPalette;
// The palette as "#rrggbb", for the documentation and the tests.
extern const std::array<const char*, 16> kPaletteNames;

// One hatch pattern: up to two families of parallel lines (angle in degrees from the x axis,
// spacing and width in picture units) or a grid of dots, or solid black.
struct Hatch {
  enum class Kind { Solid, Lines, Dots } kind;
  double angle1;
  double angle2;  // a second family when it differs from angle1 (a cross-hatch)
  double spacing;
  double width;
};

// Colour n's pattern in a monochrome picture; each colour has its own.
extern const std::array<Hatch, 16> kHatches;

}  // namespace picpress
