#include "render/draw_character_quickly.h"

#include <algorithm>
#include <cstddef>
#include <limits>

#include "platform/pc/numbers.h"
#include "render/set_dot.h"

namespace picpress {
namespace {

// Cuts the steps tLo..tHi of a run whose coordinate is c0 + t * d (d -1, 0 or 1) to those
// where it lies in 0..most. Without branches: d follows the glyph's strokes, which the
// processor cannot foresee.
void ClipRun(int c0, int d, int most, int& tLo, int& tHi) {
  const int toward = -d * c0;
  const int least = toward - ((d >> 31) & most);  // d -1: c0 - most
  int greatest = toward + ((-d >> 31) & most);    // d 1: most - c0
  const int level = -static_cast<int>(d == 0);    // all ones for d 0
  const int inside = -static_cast<int>((c0 >= 0) & (c0 <= most));
  greatest = (greatest & ~level) | (level & inside & std::numeric_limits<int>::max());  // d 0: all or none
  tLo = std::max(tLo, least);
  tHi = std::min(tHi, greatest);
}

// A character whose every dot lies inside the chart and the raster: its box (the glyph dots'
// and the strokes' extremes) is tested once and its dots are then set without tests, the
// strokes by stepping the raster's line and dot. False, with nothing set, when the box
// reaches outside.
bool DrawCharacterInside(const Pen& pen, const GlyphShape& shape, const StrokeSteps& st, const int16_t* along,
                         const int16_t* across) {
  const auto [alongLo, alongHi] = std::minmax({along[1], along[2], along[3], along[4], along[5]});
  int acrossLo = across[1];
  int acrossHi = across[1];
  for (int gy = 2; gy <= 9; ++gy) {
    acrossLo = std::min<int>(acrossLo, across[gy]);
    acrossHi = std::max<int>(acrossHi, across[gy]);
  }
  // Glyph dots at (along, across) for horizontal text and (across, along) for vertical.
  int xLo = pen.vertical ? acrossLo : alongLo;
  int xHi = pen.vertical ? acrossHi : alongHi;
  int yLo = pen.vertical ? alongLo : acrossLo;
  int yHi = pen.vertical ? alongHi : acrossHi;
  const int steps = st.steps;
  if (steps > 0) {
    // Stroke dots at offset u = a(gx) .. a(gx) + steps along and v = b(gy) - steps .. b(gy) +
    // steps up; s >= 1 here, so a and b grow with gx and gy.
    const int uLo = st.a[1];
    const int uHi = st.a[5] + steps;
    const int vLo = st.b[1] - steps;
    const int vHi = st.b[9] + steps;
    xLo = std::min(xLo, pen.vertical ? pen.x - vHi : pen.x + uLo);
    xHi = std::max(xHi, pen.vertical ? pen.x - vLo : pen.x + uHi);
    yLo = std::min(yLo, pen.vertical ? pen.y + uLo : pen.y + vLo);
    yHi = std::max(yHi, pen.vertical ? pen.y + uHi : pen.y + vHi);
  }
  if (xLo < 0 || xHi > pen.raster.XDots || yLo < 0 || yHi > pen.raster.YDots) return false;
  const DotWriter& w = pen.dots;
  // The addressing is linear, so the box's corners bound every place inside it.
  if (!Inside(w, PlaceOf(w, xLo, yLo)) || !Inside(w, PlaceOf(w, xHi, yHi))) return false;

  for (int c = 0; c < shape.cellCount; ++c) {
    const int along1 = along[shape.cells[c][0]];
    const int across1 = across[shape.cells[c][1]];
    SetAt(w, pen.vertical ? PlaceOf(w, across1, along1) : PlaceOf(w, along1, across1));
  }
  if (steps == 0) return true;
  // The change of line and dot for a step of one along (u) and one up (v).
  const RasterPlace origin = PlaceOf(w, pen.x, pen.y);
  const RasterPlace alongStep = pen.vertical ? StepOf(w, 0, 1) : StepOf(w, 1, 0);
  const RasterPlace upStep = pen.vertical ? StepOf(w, -1, 0) : StepOf(w, 0, 1);
  for (int k = 0; k < shape.strokeCount; ++k) {
    const GlyphStroke& stroke = shape.strokes[k];
    const int u = st.a[stroke.gx];
    const int v = st.b[stroke.gy];
    const int di = alongStep.line * stroke.du + upStep.line * stroke.dv;
    const int dp = alongStep.dot * stroke.du + upStep.dot * stroke.dv;
    uint16_t* row = LineOf(w, origin.line + alongStep.line * u + upStep.line * v);
    int p = origin.dot + alongStep.dot * u + upStep.dot * v;
    const ptrdiff_t rowStep = LineStep(w, di);
    for (int t = 1; t <= steps; ++t) {
      row += rowStep;
      p += dp;
      SetInLine(w, row, p);
    }
  }
  return true;
}

}  // namespace

StrokeSteps StepsOf(float s) {
  StrokeSteps st;
  // Without strokes no rounding of the size is ever made.
  if (!(s >= 1.0f)) {
    st.fit = true;
    return st;
  }
  for (int gx = 1; gx <= 5; ++gx)
    if (!NearestFits(static_cast<float>(gx) * s, st.a[gx])) return st;
  for (int gy = 1; gy <= 9; ++gy)
    if (!NearestFits(static_cast<float>(gy) * s, st.b[gy])) return st;
  // b(9) fits, so s < 3641 and the count of steps is the whole part of s.
  st.steps = static_cast<int>(s);
  st.fit = st.a[5] + st.steps <= 32767 && st.b[9] + st.steps <= 32767;
  return st;
}

bool DrawCharacterQuickly(const Pen& pen, const GlyphTable& glyphs, int code, float s,
                          const StrokeSteps& st) {
  if (!st.fit) return false;
  const int x = pen.x;
  const int y = pen.y;
  const float fx = static_cast<float>(pen.x);
  const float fy = static_cast<float>(pen.y);
  // Glyph dot (gx, gy) lies at (along[gx], across[gy]) for horizontal text and at
  // (across[gy], along[gx]) for vertical text.
  int16_t along[6];
  int16_t across[10];
  for (int gx = 1; gx <= 5; ++gx) {
    const float v = pen.vertical ? fy + static_cast<float>(gx) * s : fx + static_cast<float>(gx) * s;
    if (!NearestFits(v, along[gx])) return false;
  }
  for (int gy = 1; gy <= 9; ++gy) {
    const float v = pen.vertical ? fx - static_cast<float>(gy) * s : fy + static_cast<float>(gy) * s;
    if (!NearestFits(v, across[gy])) return false;
  }
  if (st.steps > 0) {
    const int uMost = st.a[5] + st.steps;
    const int vLeast = st.b[1] - st.steps;
    const int vMost = st.b[9] + st.steps;
    const bool fits = pen.vertical
                          ? x - vMost >= -32768 && x - vLeast <= 32767 && y + uMost <= 32767 && y >= -32768
                          : x + uMost <= 32767 && y + vMost <= 32767 && y + vLeast >= -32768;
    if (!fits) return false;
  }

  const GlyphShape& shape = glyphs.shapes[code];
  if (shape.cellCount == 0) return true;
  if (DrawCharacterInside(pen, shape, st, along, across)) return true;
  for (int c = 0; c < shape.cellCount; ++c) {
    const int gx = shape.cells[c][0];
    const int gy = shape.cells[c][1];
    if (pen.vertical)
      pen.Place(across[gy], along[gx]);
    else
      pen.Place(along[gx], across[gy]);
  }
  // The strokes as runs of `steps` dots from offset (u, v) on by (du, dv) a step, placed as
  // PlaceOffset puts them but without its checks: each run is first cut to the steps that
  // fall inside the chart, and when both ends of that part are inside the raster (so all of
  // it is) its dots are set by stepping the raster's line and dot. Otherwise SetDot reports.
  DotWriter dots = pen.dots;
  const int xDots = pen.raster.XDots;
  const int yDots = pen.raster.YDots;
  const int steps = st.steps;
  auto run = [&](int u, int v, int du, int dv) {
    const int px = pen.vertical ? x - v : x + u;
    const int py = pen.vertical ? y + u : y + v;
    const int dx = pen.vertical ? -dv : du;
    const int dy = pen.vertical ? du : dv;
    int tLo = 1;
    int tHi = steps;
    ClipRun(px, dx, xDots, tLo, tHi);
    ClipRun(py, dy, yDots, tLo, tHi);
    if (tLo > tHi) return;
    // The place of the step t is start + t * move.
    const RasterPlace start = PlaceOf(dots, px, py);
    const RasterPlace move = StepOf(dots, dx, dy);
    const auto at = [&](int t) { return RasterPlace{start.line + t * move.line, start.dot + t * move.dot}; };
    if (!Inside(dots, at(tLo)) || !Inside(dots, at(tHi))) {
      for (int t = tLo; t <= tHi; ++t)
        SetDot(dots, static_cast<int16_t>(px + t * dx), static_cast<int16_t>(py + t * dy));
      return;
    }
    const ptrdiff_t rowStep = LineStep(dots, move.line);
    uint16_t* row = LineOf(dots, at(tLo).line);
    int p = at(tLo).dot;
    for (int t = tLo; t <= tHi; ++t, row += rowStep, p += move.dot) SetInLine(dots, row, p);
  };
  if (steps > 0) {
    for (int k = 0; k < shape.strokeCount; ++k) {
      const GlyphStroke& stroke = shape.strokes[k];
      run(st.a[stroke.gx], st.b[stroke.gy], stroke.du, stroke.dv);
    }
  }
  return true;
}

}  // namespace picpress
