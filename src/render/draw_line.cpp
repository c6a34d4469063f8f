#include "render/draw_line.h"

#include "platform/pc/numbers.h"
#include "render/set_dot.h"

namespace picpress {
namespace {

// Rounds half to even like Nearest, without its range test, for |v| <= 2^22: a line's minor
// axis starts in 16 bits and moves less than one dot a step, so it stays far inside that.
inline int RoundWide(float v) {
  constexpr float kShift = 12582912.0f;  // 1.5 x 2^23
  return static_cast<int>((v + kShift) - kShift);
}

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

// How SetDot places a drawing coordinate c: as the raster line (i = c) or as the dot within
// the line (p = offset + sign * c).
struct AxisPlace {
  bool line;
  int sign;
  int offset;
};
AxisPlace XPlace(const DotWriter& w) {
  return w.transposed ? AxisPlace{false, 1, 0} : AxisPlace{true, 1, 0};
}
AxisPlace YPlace(const DotWriter& w) {
  if (w.transposed) return AxisPlace{true, 1, 0};
  return w.fromFarEdge ? AxisPlace{false, -1, w.yDots} : AxisPlace{false, 1, 0};
}

// Sets the dots p = lo .. hi of one raster line: whole words at once where the run covers
// them, as the OR of the sixteen masks is every dot of a word.
void SetDotRun(const DotWriter& w, uint16_t* row, int lo, int hi) {
  uint16_t full = 0;
  for (uint16_t m : w.mask) full = static_cast<uint16_t>(full | m);
  int p = lo;
  for (; p <= hi && (p & 15) != 0; ++p) row[p >> 4] |= w.mask[p & 15];
  for (; p + 15 <= hi; p += 16) row[p >> 4] |= full;
  for (; p <= hi; ++p) row[p >> 4] |= w.mask[p & 15];
}

// The steps m = 1 .. n of a walk whose major axis is the raster line, the minor axis's dot
// being p = offset + Sign * Nearest(accumulator).
template <int Sign, typename Refuse>
void StepLines(const DotWriter& w, uint16_t* row, ptrdiff_t rowStep, int n, float accumulator, float slope,
               int offset, Refuse refuse) {
  const unsigned dots = w.dotsPerLine;
  for (int m = 1; m <= n; ++m, row += rowStep) {
    accumulator = accumulator + slope;
    const int p = offset + Sign * RoundWide(accumulator);
    if (static_cast<unsigned>(p) >= dots) {
      refuse(m, accumulator);
      continue;
    }
    row[p >> 4] |= w.mask[p & 15];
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
  const AxisPlace major = xMajor ? XPlace(w) : YPlace(w);
  const AxisPlace minor = xMajor ? YPlace(w) : XPlace(w);
  // The major axis's first and last place in the walk, and its change a step.
  const int first = major.offset + major.sign * (major0 + step);
  const int last = major.offset + major.sign * (major0 + dMajor);
  const int low = first < last ? first : last;
  const int high = first < last ? last : first;
  const unsigned limit = major.line ? w.lastLine + 1 : w.dotsPerLine;
  if (low < 0 || static_cast<unsigned>(high) >= limit) return false;

  const float slope = static_cast<float>(dMinor) / static_cast<float>(n);
  const auto refuse = [&](int m, float accumulator) {
    const int16_t at = static_cast<int16_t>(major0 + m * step);
    const int16_t q = Nearest(accumulator);
    if (xMajor)
      SetDot(w, at, q);
    else
      SetDot(w, q, at);
  };
  // The start dot was set, so a level line's minor dot is inside the raster.
  const int minorPlace = minor.offset + minor.sign * minor0;
  if (major.line) {
    const ptrdiff_t rowStep = step * static_cast<ptrdiff_t>(w.wordsPerLine);
    uint16_t* row = w.words + static_cast<size_t>(first) * w.wordsPerLine;
    if (dMinor == 0) {
      uint16_t* word = row + (minorPlace >> 4);
      const uint16_t bit = w.mask[minorPlace & 15];
      for (int m = 1; m <= n; ++m, word += rowStep) *word |= bit;
    } else if (minor.sign < 0) {
      StepLines<-1>(w, row, rowStep, n, static_cast<float>(minor0), slope, minor.offset, refuse);
    } else {
      StepLines<1>(w, row, rowStep, n, static_cast<float>(minor0), slope, minor.offset, refuse);
    }
    return true;
  }
  if (dMinor == 0) {
    SetDotRun(w, w.words + static_cast<size_t>(minorPlace) * w.wordsPerLine, low, high);
    return true;
  }
  const int pStep = major.sign * step;
  int p = first;
  float accumulator = static_cast<float>(minor0);
  for (int m = 1; m <= n; ++m, p += pStep) {
    accumulator = accumulator + slope;
    const int i = RoundWide(accumulator);
    if (static_cast<unsigned>(i) > w.lastLine) {
      refuse(m, accumulator);
      continue;
    }
    w.words[static_cast<size_t>(i) * w.wordsPerLine + static_cast<size_t>(p >> 4)] |= w.mask[p & 15];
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
