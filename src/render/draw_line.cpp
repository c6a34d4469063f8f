#include "render/draw_line.h"

#include <algorithm>
#include <cstddef>

#include "platform/pc/numbers.h"
#include "render/set_dot.h"

namespace picpress {
namespace {

// Steps one dot at a time along the major axis; the minor axis follows a single-precision
// accumulator advanced by repeated addition, so the last dot is computed like the others and
// the end point is not forced. `plot` receives (major, minor).
template <typename Plot>
void WalkMajorAxis(int16_t major0, int16_t minor0, int16_t dMajor, int16_t dMinor, Plot plot) {
  const int16_t n = Abs16(dMajor);
  if (n == 0) return;
  const float slope = static_cast<float>(dMinor) / static_cast<float>(n);
  const int step = dMajor < 0 ? -1 : 1;
  float accumulator = static_cast<float>(minor0);
  // The major axis walks from one 16-bit end point to the other, so it cannot overflow.
  int major = major0;
  for (int m = 0; m < n; ++m) {
    major += step;
    accumulator = accumulator + slope;
    plot(static_cast<int16_t>(major), Nearest(accumulator));
  }
}

// Sets the dots p = lo .. hi of one raster line: whole words at once where the run covers
// them, as the OR of the sixteen masks is every dot of a word.
void SetDotRun(const DotWriter& w, uint16_t* row, int lo, int hi) {
  uint16_t full = 0;
  for (uint16_t m : w.mask) full = static_cast<uint16_t>(full | m);
  int p = lo;
  for (; p <= hi && (p & 15) != 0; ++p) SetInLine(w, row, p);
  for (; p + 15 <= hi; p += 16) row[p >> 4] |= full;
  for (; p <= hi; ++p) SetInLine(w, row, p);
}

// The steps m = 1 .. n of a walk whose major axis moves the raster line (by rowStep words a
// step), the minor axis's dot being offset + Sign * RoundHalfEven(accumulator). The minor axis
// starts in 16 bits and moves less than one dot a step, so it stays far inside RoundHalfEven's
// range; a value past 16 bits gives a dot outside the raster, which Nearest then reports.
template <int Sign, typename Refuse>
void StepLines(const DotWriter& w, uint16_t* row, ptrdiff_t rowStep, int n, float accumulator, float slope,
               int offset, Refuse refuse) {
  for (int m = 1; m <= n; ++m, row += rowStep) {
    accumulator = accumulator + slope;
    const int q = RoundHalfEven(accumulator);
    if (!DotInside(w, offset + Sign * q)) {
      refuse(m, accumulator);
      continue;
    }
    SetInLine(w, row, offset + Sign * q);
  }
}

// The steps m = 1 .. n of a walk whose major axis moves the dot p (by pStep a step), the
// minor axis's line being offset + Sign * RoundHalfEven(accumulator).
template <int Sign, typename Refuse>
void StepDots(const DotWriter& w, int p, int pStep, int n, float accumulator, float slope, int offset,
              Refuse refuse) {
  for (int m = 1; m <= n; ++m, p += pStep) {
    accumulator = accumulator + slope;
    const int q = RoundHalfEven(accumulator);
    if (!LineInside(w, offset + Sign * q)) {
      refuse(m, accumulator);
      continue;
    }
    SetAt(w, {offset + Sign * q, p});
  }
}

// The walk of WalkMajorAxis with SetDot's work split between the axes: the major axis's line
// or dot is checked once for the whole walk and then stepped, and only the minor axis's is
// checked a dot at a time. False, with nothing set, when the major axis leaves the raster:
// the plain walk then sets the dots up to the refused one and reports it. A refused minor
// dot goes through Nearest and SetDot, which report it as the plain walk would (and never
// come back). A level line (no minor change) keeps its minor dot, so it is set as a run.
bool WalkInside(DotWriter& w, bool xMajor, int16_t major0, int16_t minor0, int16_t dMajor, int16_t dMinor) {
  const int n = Abs16(dMajor);
  if (n == 0) return true;
  const int step = dMajor < 0 ? -1 : 1;
  const auto placeAt = [&](int major, int minor) {
    return xMajor ? PlaceOf(w, major, minor) : PlaceOf(w, minor, major);
  };
  // A step along either axis moves either the line or the dot, by one one way or the other.
  const RasterPlace majorStep = xMajor ? StepOf(w, step, 0) : StepOf(w, 0, step);
  const RasterPlace minorUnit = xMajor ? StepOf(w, 0, 1) : StepOf(w, 1, 0);
  const bool majorMovesLine = majorStep.line != 0;
  // The walk's first and last place with the minor axis where it starts: the start dot, set
  // already, shows that the minor axis's part of them is inside the raster.
  const RasterPlace first = placeAt(major0 + step, minor0);
  const RasterPlace last = placeAt(major0 + dMajor, minor0);
  if (majorMovesLine ? !LineInside(w, first.line) || !LineInside(w, last.line)
                     : !DotInside(w, first.dot) || !DotInside(w, last.dot))
    return false;

  const float slope = static_cast<float>(dMinor) / static_cast<float>(n);
  const float accumulator = static_cast<float>(minor0);
  const auto refuse = [&](int m, float at) {
    const int16_t major = static_cast<int16_t>(major0 + m * step);
    const int16_t q = Nearest(at);
    if (xMajor)
      SetDot(w, major, q);
    else
      SetDot(w, q, major);
  };
  // The minor axis's line or dot where the minor coordinate is 0.
  const RasterPlace minorOrigin = placeAt(major0, 0);
  if (majorMovesLine) {
    const ptrdiff_t rowStep = LineStep(w, majorStep.line);
    uint16_t* row = LineOf(w, first.line);
    if (dMinor == 0) {
      for (int m = 1; m <= n; ++m, row += rowStep) SetInLine(w, row, first.dot);
    } else if (minorUnit.dot < 0) {
      StepLines<-1>(w, row, rowStep, n, accumulator, slope, minorOrigin.dot, refuse);
    } else {
      StepLines<1>(w, row, rowStep, n, accumulator, slope, minorOrigin.dot, refuse);
    }
    return true;
  }
  if (dMinor == 0) {
    SetDotRun(w, LineOf(w, first.line), std::min(first.dot, last.dot), std::max(first.dot, last.dot));
  } else if (minorUnit.line < 0) {
    StepDots<-1>(w, first.dot, majorStep.dot, n, accumulator, slope, minorOrigin.line, refuse);
  } else {
    StepDots<1>(w, first.dot, majorStep.dot, n, accumulator, slope, minorOrigin.line, refuse);
  }
  return true;
}

}  // namespace

void DrawLine(PageRaster& raster, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  DotWriter dots(raster);
  SetDot(dots, x0, y0);
  const int16_t dx = Sub16(x1, x0);
  const int16_t dy = Sub16(y1, y0);
  // x is the major axis only when strictly longer; a 45-degree line steps along y.
  if (Abs16(dx) > Abs16(dy)) {
    if (!WalkInside(dots, true, x0, y0, dx, dy))
      WalkMajorAxis(x0, y0, dx, dy, [&](int16_t x, int16_t y) { SetDot(dots, x, y); });
  } else {
    if (!WalkInside(dots, false, y0, x0, dy, dx))
      WalkMajorAxis(y0, x0, dy, dx, [&](int16_t y, int16_t x) { SetDot(dots, x, y); });
  }
}

}  // namespace picpress
