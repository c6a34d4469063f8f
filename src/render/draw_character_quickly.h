#pragma once
// A character of DrawText the quick way: the size's roundings made once per text, the glyph's
// dots and strokes from its shape, and no test a dot where the whole character lies inside.
#include <cstdint>

#include "render/glyph_table.h"
#include "render/text_pen.h"

namespace picpress {

// The roundings of the size that every stroke step of every cell uses, made once per text:
// a(gx) = Nearest(gx x s), b(gy) = Nearest(gy x s) and the number of steps. `fit` says that
// they, and every sum of one with a step, fit 16 bits.
struct StrokeSteps {
  bool fit = false;
  int steps = 0;  // t = 1 .. steps, the t with t <= s
  int16_t a[6] = {};
  int16_t b[10] = {};
};

StrokeSteps StepsOf(float s);

// One character the quick way, when nothing it computes can leave 16 bits: its glyph dots
// from fourteen roundings of the anchor instead of two per dot, and its strokes as runs from
// the size's roundings. No dot can then end the program, so their order does not matter.
// False, with nothing drawn, when the character must be drawn the careful way.
bool DrawCharacterQuickly(const Pen& pen, const GlyphTable& glyphs, int code, float s, const StrokeSteps& st);

}  // namespace picpress
