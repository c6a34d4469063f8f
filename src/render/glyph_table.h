#pragma once
// The built-in 5 x 9 dot font for the character codes 32 to 126.
#include <array>
#include <cstdint>

namespace picpress {

constexpr int kFirstGlyph = 32;
constexpr int kLastGlyph = 126;

struct GlyphTable {
  // words[code][w]: dot t = 9 (c - 1) + (r - 1) is bit t MOD 15 of word t \ 15.
  std::array<std::array<uint16_t, 3>, kLastGlyph + 1> words{};
};

void FillGlyphTable(GlyphTable& table);

}  // namespace picpress
