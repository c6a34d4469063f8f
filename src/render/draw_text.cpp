#include "render/draw_text.h"

#include <array>

#include "platform/pc/numbers.h"
#include "render/set_dot.h"

namespace picpress {
namespace {

// Glyph cells with an empty border: columns 1..5 and rows 1..9 hold the glyph.
using DotGrid = std::array<std::array<bool, 11>, 11>;

struct Pen {
  PageRaster& raster;
  int16_t x;
  int16_t y;
  bool vertical;

  // A dot at absolute drawing coordinates, dropped when it lies off the raster.
  void Place(int16_t px, int16_t py) const {
    if (px < 0 || px > raster.XDots || py < 0 || py > raster.YDots) return;
    SetDot(raster, px, py);
  }
  // A dot at offset (u along the text, v up the glyph) from the anchor.
  void PlaceOffset(int16_t u, int16_t v) const {
    if (vertical)
      Place(Sub16(x, v), Add16(y, u));
    else
      Place(Add16(x, u), Add16(y, v));
  }
};

int CodeOf(unsigned char byte) {
  return byte < kFirstGlyph || byte > kLastGlyph ? kFirstGlyph : byte;
}

void DrawGlyphDots(const Pen& pen, const GlyphTable& glyphs, int code, float s, DotGrid& grid) {
  const float x = static_cast<float>(pen.x);
  const float y = static_cast<float>(pen.y);
  int k = 0;
  int w = 0;
  uint16_t word = glyphs.words[code][0];
  for (int gx = 1; gx <= 5; ++gx) {
    for (int gy = 1; gy <= 9; ++gy) {
      // Fifteen dots to a word; bit 15 is never used.
      if (k == 15) {
        k = 0;
        ++w;
        word = glyphs.words[code][w];
      }
      if (word & (1u << k)) {
        grid[gx][gy] = true;
        if (pen.vertical)
          pen.Place(Nearest(x - static_cast<float>(gy) * s), Nearest(y + static_cast<float>(gx) * s));
        else
          pen.Place(Nearest(x + static_cast<float>(gx) * s), Nearest(y + static_cast<float>(gy) * s));
      }
      ++k;
    }
  }
}

// Joins each glyph dot to its right and upper neighbours, and to a diagonal neighbour only
// where no orthogonal path through the shared neighbour exists.
void DrawStrokes(const Pen& pen, float s, const DotGrid& grid) {
  for (int16_t t = 1; static_cast<float>(t) <= s; t = Add16(t, 1)) {
    for (int gx = 1; gx <= 5; ++gx) {
      for (int gy = 1; gy <= 9; ++gy) {
        const int16_t a = Nearest(static_cast<float>(gx) * s);
        const int16_t u = Add16(a, t);
        const int16_t b = Nearest(static_cast<float>(gy) * s);
        if (!grid[gx][gy]) continue;
        if (grid[gx + 1][gy])
          pen.PlaceOffset(u, b);
        else if (grid[gx + 1][gy - 1] && !grid[gx][gy - 1])
          pen.PlaceOffset(u, Sub16(b, t));
        if (grid[gx][gy + 1])
          pen.PlaceOffset(a, Add16(b, t));
        else if (grid[gx + 1][gy + 1] && !grid[gx + 1][gy])
          pen.PlaceOffset(u, Add16(b, t));
      }
    }
  }
}

}  // namespace

void DrawText(PageRaster& raster, const GlyphTable& glyphs, std::string_view text, int16_t x, int16_t y,
              float s, bool vertical) {
  if (vertical) x = Nearest(static_cast<float>(x) + s * 9.0f);
  const float x0 = static_cast<float>(x);
  const float y0 = static_cast<float>(y);
  Pen pen{raster, x, y, vertical};
  for (size_t i = 1; i <= text.size(); ++i) {
    const int code = CodeOf(static_cast<unsigned char>(text[i - 1]));
    DotGrid grid{};
    DrawGlyphDots(pen, glyphs, code, s, grid);
    DrawStrokes(pen, s, grid);
    // Recomputed from the start so that rounding does not accumulate along the text.
    const float advance = (static_cast<float>(i) * s) * 6.0f;
    if (vertical)
      pen.y = Nearest(advance + y0);
    else
      pen.x = Nearest(advance + x0);
  }
}

}  // namespace picpress
