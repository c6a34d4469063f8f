#include "render/draw_text.h"

#include <cstddef>

#include "platform/pc/numbers.h"
#include "render/draw_character_quickly.h"
#include "render/glyph_shape.h"
#include "render/set_dot.h"
#include "render/text_pen.h"

namespace picpress {
namespace {

int CodeOf(unsigned char byte) {
  return byte < kFirstGlyph || byte > kLastGlyph ? kFirstGlyph : byte;
}

// The glyph's dots in the order of its words' bits, each position rounded where it is set.
void DrawGlyphDots(const Pen& pen, const GlyphShape& shape, float s) {
  const float x = static_cast<float>(pen.x);
  const float y = static_cast<float>(pen.y);
  for (int c = 0; c < shape.cellCount; ++c) {
    const float gx = static_cast<float>(shape.cells[c][0]);
    const float gy = static_cast<float>(shape.cells[c][1]);
    if (pen.vertical)
      pen.Place(Nearest(x - gy * s), Nearest(y + gx * s));
    else
      pen.Place(Nearest(x + gx * s), Nearest(y + gy * s));
  }
}

void DrawStrokes(const Pen& pen, float s, const DotGrid& grid) {
  for (int16_t t = 1; static_cast<float>(t) <= s; t = Add16(t, 1)) {
    for (int gx = 1; gx <= 5; ++gx) {
      for (int gy = 1; gy <= 9; ++gy) {
        const int16_t a = Nearest(static_cast<float>(gx) * s);
        const int16_t u = Add16(a, t);
        const int16_t b = Nearest(static_cast<float>(gy) * s);
        if (!grid[gx][gy]) continue;
        StrokesOfCell(grid, gx, gy, [&](int du, int dv) {
          pen.PlaceOffset(du != 0 ? u : a, dv == 0 ? b : dv < 0 ? Sub16(b, t) : Add16(b, t));
        });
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
  DotWriter dots(raster);
  Pen pen{dots, raster, x, y, vertical};
  const StrokeSteps steps = StepsOf(s);
  for (size_t i = 1; i <= text.size(); ++i) {
    const int code = CodeOf(static_cast<unsigned char>(text[i - 1]));
    if (!DrawCharacterQuickly(pen, glyphs, code, s, steps)) {
      // Every rounding where the rules make it, so that a value that leaves 16 bits ends the
      // program at the very dot it would.
      const GlyphShape& shape = glyphs.shapes[code];
      DrawGlyphDots(pen, shape, s);
      DrawStrokes(pen, s, GridOf(shape));
    }
    // Recomputed from the start so that rounding does not accumulate along the text.
    const float advance = (static_cast<float>(i) * s) * 6.0f;
    if (vertical)
      pen.y = Nearest(advance + y0);
    else
      pen.x = Nearest(advance + x0);
  }
}

}  // namespace picpress
