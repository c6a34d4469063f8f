#pragma once
// The built-in 5 x 9 dot font for the character codes 32 to 126.
#include <array>
#include <cstdint>

#include "render/glyph_shape.h"

namespace picpress {

constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;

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
