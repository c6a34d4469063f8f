#pragma once
// A glyph's dots and strokes as lists, made once from its words: what drawing a character
// would otherwise work out again cell by cell, a guess of the processor's on every cell.
#include <array>
#include <cstdint>

namespace picpress {

// Dot t = 9 (c - 1) + (r - 1) of a glyph is bit t MOD 15 of word t \ 15.
using GlyphWords = std::array<uint16_t, 3>;

struct GlyphStroke {
  uint8_t gx;
  uint8_t gy;
  int8_t du;  // the stroke goes from cell (gx, gy) on by (du, dv) a step
  int8_t dv;
};
struct GlyphShape {
  int cellCount = 0;
  std::array<std::array<uint8_t, 2>, 45> cells{};  // (gx, gy) in the order of the words' bits
  int strokeCount = 0;
  std::array<GlyphStroke, 90> strokes{};  // at most two a cell, in the cells' order
};

// Glyph cells with an empty border: columns 1..5 and rows 1..9 hold the glyph.
using DotGrid = std::array<std::array<bool, 11>, 11>;

// The glyph cells of a shape, on a grid.
constexpr DotGrid GridOf(const GlyphShape& shape) {
  DotGrid grid{};
  for (int c = 0; c < shape.cellCount; ++c) grid[shape.cells[c][0]][shape.cells[c][1]] = true;
  return grid;
}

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

// The dots and strokes DrawText makes of a glyph's words: the one place the words' bits are
// read. Worked out by the compiler for the built-in table.
constexpr GlyphShape ShapeOf(const GlyphWords& words) {
  GlyphShape shape;
  int k = 0;
  int w = 0;
  for (int gx = 1; gx <= 5; ++gx) {
    for (int gy = 1; gy <= 9; ++gy, ++k) {
      // Fifteen dots to a word; bit 15 is never used.
      if (k == 15) {
        k = 0;
        ++w;
      }
      if (!(words[w] & (1u << k))) continue;
      shape.cells[shape.cellCount++] = {static_cast<uint8_t>(gx), static_cast<uint8_t>(gy)};
    }
  }
  const DotGrid grid = GridOf(shape);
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
