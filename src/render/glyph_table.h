#pragma once
// The built-in 5 x 9 dot font for the character codes 32 to 126.
#include <array>
#include <cstdint>

namespace picpress {

constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;

using GlyphWords = std::array<uint16_t, 3>;

// A glyph's dots and strokes as lists, made once from its words: what drawing a character
// would otherwise work out again cell by cell, a guess of the processor's on every cell.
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

struct GlyphTable {
  // words[code][w]: dot t = 9 (c - 1) + (r - 1) is bit t MOD 15 of word t \ 15.
  std::array<GlyphWords, kLastGlyph + 1> words{};
  std::array<GlyphShape, kLastGlyph + 1> shapes{};  // of words[code], by FillGlyphTable
};

// The built-in table, made by the compiler.
const GlyphTable& BuiltInGlyphTable();
// A copy of it, for a drawing that keeps its own.
void FillGlyphTable(GlyphTable& table);

}  // namespace picpress
