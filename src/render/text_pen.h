#pragma once
// What DrawText's two ways of drawing a character share: the pen at the character's anchor, the
// glyph's cells and the rule that joins them with strokes.
#include <array>
#include <cstdint>

#include "platform/pc/numbers.h"
#include "render/glyph_table.h"
#include "render/page_raster.h"
#include "render/set_dot.h"

namespace picpress {

// Glyph cells with an empty border: columns 1..5 and rows 1..9 hold the glyph.
using DotGrid = std::array<std::array<bool, 11>, 11>;

struct Pen {
  DotWriter& dots;
  const PageRaster& raster;
  int16_t x;
  int16_t y;
  bool vertical;

  // A dot at absolute drawing coordinates, dropped when it lies off the raster.
  void Place(int16_t px, int16_t py) const {
    if (px < 0 || px > raster.XDots || py < 0 || py > raster.YDots) return;
    SetDot(dots, px, py);
  }
  // A dot at offset (u along the text, v up the glyph) from the anchor.
  void PlaceOffset(int16_t u, int16_t v) const {
    if (vertical)
      Place(Sub16(x, v), Add16(y, u));
    else
      Place(Add16(x, u), Add16(y, v));
  }
};

// Joins each glyph dot to its right and upper neighbours, and to a diagonal neighbour only
// where no orthogonal path through the shared neighbour exists: the strokes of cell (gx, gy)
// as their steps (du, dv).
template <typename Stroke>
constexpr void StrokesOfCell(const DotGrid& grid, int gx, int gy, Stroke stroke) {
  if (grid[gx + 1][gy])
    stroke(1, 0);
  else if (grid[gx + 1][gy - 1] && !grid[gx][gy - 1])
    stroke(1, -1);
  if (grid[gx][gy + 1])
    stroke(0, 1);
  else if (grid[gx + 1][gy + 1] && !grid[gx + 1][gy])
    stroke(1, 1);
}

// The dots and strokes DrawText makes of a glyph's words; worked out by the compiler for the
// built-in table.
constexpr GlyphShape ShapeOf(const GlyphWords& words) {
  GlyphShape shape;
  DotGrid grid{};
  int k = 0;
  int w = 0;
  for (int gx = 1; gx <= 5; ++gx) {
    for (int gy = 1; gy <= 9; ++gy, ++k) {
      if (k == 15) {
        k = 0;
        ++w;
      }
      if (!(words[w] & (1u << k))) continue;
      grid[gx][gy] = true;
      shape.cells[shape.cellCount++] = {static_cast<uint8_t>(gx), static_cast<uint8_t>(gy)};
    }
  }
  for (int gx = 1; gx <= 5; ++gx) {
    for (int gy = 1; gy <= 9; ++gy) {
      if (!grid[gx][gy]) continue;
      StrokesOfCell(grid, gx, gy, [&](int du, int dv) {
        shape.strokes[shape.strokeCount++] = {static_cast<uint8_t>(gx), static_cast<uint8_t>(gy),
                                              static_cast<int8_t>(du), static_cast<int8_t>(dv)};
      });
    }
  }
  return shape;
}

}  // namespace picpress
