#include "picture/stroke_coverage.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "picture/lanes.h"

// The rows' coverage lambdas take and give eight lanes; they are always inlined, so no call
// passes them between the AVX2 version and the other.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace picpress {
namespace {

// A vector's length: glibc's hypot guards against overflow that pixel sizes never reach, at
// several times the cost.
inline double Length(double x, double y) {
  return std::sqrt(x * x + y * y);
}

// floor and ceil to an int by one conversion: std::floor with SSE2 alone is a dozen dependent
// steps, and a stroke takes two a row. (Within 2^-28 or so of a whole number the result may be
// that number, which moves a row's span by a pixel whose coverage is 0.)
constexpr int kIntOffset = 1 << 24;
inline int FloorToInt(double v) {
  return static_cast<int>(std::clamp(v, -0.5 * kIntOffset, 0.5 * kIntOffset) + kIntOffset) - kIntOffset;
}
inline int CeilToInt(double v) {
  return -FloorToInt(-v);
}

// The pixels of a row a stroke reaches: those whose centres lie within its slab across the row
// (`half` either side of the spine, through (ax, ay) with `dxdy` along a row down) and within
// [low, high]; none of them outside [left, right).
struct RowReach {
  double ax;
  double ay;
  double dxdy;
  double half;
  bool slanted;  // else the slab is every row's: only [low, high] bounds it
  double low;
  double high;
  int left;
  int right;

  // Row y's pixels [x0, x1); false when there are none.
  bool Span(int y, int& x0, int& x1) const {
    double xl = low;
    double xr = high;
    if (slanted) {
      const double xc = ax + (y + 0.5 - ay) * dxdy;
      xl = std::max(xl, xc - half);
      xr = std::min(xr, xc + half);
    }
    x0 = std::max(left, CeilToInt(xl - 0.5));
    x1 = std::min(right, FloorToInt(xr - 0.5) + 1);
    return x0 < x1;
  }
};

using lanes::F8;
using lanes::Within;

// Row pixels [x0, x1), each the greater of what it holds and coverage(i) (0 to 255 and a half
// for the truncation), i its place from x0: eight at a time, the lanes past x1 covering nothing
// (the mask leaves room for them).
template <typename Coverage>
[[gnu::always_inline]] inline void LayRow(uint8_t* row, int x0, int x1, Coverage&& coverage) {
  const F8 first = {0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
  const F8 n = lanes::Splat8(static_cast<float>(x1 - x0));
  for (int x = x0; x < x1; x += 8) {
    const F8 i = lanes::Splat8(static_cast<float>(x - x0)) + first;
    lanes::MaxInto(row + x, lanes::WhereLess(i, n, coverage(i)));
  }
}

// The strokes' bodies, inlined into a version for AVX2 and one for any x86-64.
[[gnu::always_inline]] inline void StrokeSegmentBody(CoverageMask& mask, double ax, double ay, double bx,
                                                     double by, double width, const PixelRect& clip) {
  // A pixel is covered by R - d, between 0 and 1, where d is its centre's distance from the
  // segment: exact for a stroke's straight edges along the rows or columns, and within a tenth
  // of the covered area at other angles and at the round ends (about 20 of 255 at worst; the
  // ends of a stroke a pixel wide up to 40).
  // Either way along a segment covers the same: measured from its upper end.
  if (by < ay || (by == ay && bx < ax)) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  const double half = std::max(width, 1.0) / 2;
  const double reach = half + 0.5;
  const PixelRect band = mask.Band();
  const int top = std::max({clip.y0, band.y0, static_cast<int>(std::floor(ay - reach))});
  const int bottom = std::min({clip.y1, band.y1, static_cast<int>(std::floor(by + reach)) + 1});
  const int left = std::max(clip.x0, band.x0);
  const int right = std::min(clip.x1, band.x1);
  if (top >= bottom || left >= right) return;
  const double dx = bx - ax;
  const double dy = by - ay;
  const double length = Length(dx, dy);
  const double minX = std::min(ax, bx) - reach;
  const double maxX = std::max(ax, bx) + reach;
  const bool slanted = dy > 1e-9 * length;
  const double dxdy = slanted ? dx / dy : 0;
  const double slab = slanted ? reach * length / dy : 0;
  const F8 fdx = lanes::Splat8(static_cast<float>(dx));
  const F8 fdy = lanes::Splat8(static_cast<float>(dy));
  const F8 perLength2 = lanes::Splat8(length > 0 ? static_cast<float>(1 / (length * length)) : 0.0f);
  const F8 freach = lanes::Splat8(static_cast<float>(reach));
  const F8 full = lanes::Splat8(static_cast<float>(255.0 * std::min(width, 1.0)));
  const F8 rounding = lanes::Splat8(0.5f);
  // Beside the segment, between its ends, the distance is the one across it: linear in x.
  const F8 acrossX = lanes::Splat8(length > 0 ? static_cast<float>(dy / length) : 0.0f);
  const double acrossY = length > 0 ? dx / length : 0;
  // The pixel centres of a row within the stroke's reach: its slab across the row, within the
  // ends' reach.
  const RowReach reachOf{ax, ay, dxdy, slab, slanted, minX, maxX, left, right};
  for (int y = top; y < bottom; ++y) {
    int x0, x1;
    if (!reachOf.Span(y, x0, x1)) continue;
    const double py = y + 0.5;
    // The distance from the segment of each pixel's centre, (rx + i, ry) from its start.
    const F8 rx = lanes::Splat8(static_cast<float>(x0 + 0.5 - ax));
    const F8 ry = lanes::Splat8(static_cast<float>(py - ay));
    const F8 along = ry * fdy;
    const F8 acrossRow = lanes::Splat8(static_cast<float>(-(py - ay) * acrossY));
    LayRow(
        mask.Row(y), x0, x1, [&](F8 i) __attribute__((always_inline)) {
          const F8 px = rx + i;
          const F8 beside = (px * fdx + along) * perLength2;
          if (lanes::AllBetween01(beside))
            return Within(freach - lanes::Abs(px * acrossX + acrossRow), 0, 1) * full + rounding;
          const F8 t = Within(beside, 0, 1);
          const F8 ex = px - t * fdx;
          const F8 ey = ry - t * fdy;
          return Within(freach - lanes::Sqrt(ex * ex + ey * ey), 0, 1) * full + rounding;
        });
    mask.Touch(y, x0, x1);
  }
}

[[gnu::always_inline]] inline void StrokeSegmentWithPenBody(CoverageMask& mask, double ax, double ay,
                                                            double bx, double by, const Pen& pen,
                                                            const PixelRect& clip) {
  if (by < ay || (by == ay && bx < ax)) {
    std::swap(ax, bx);
    std::swap(ay, by);
  }
  // The nib reaches no further than the root of its matrix's squares: rows past that are not
  // the band's concern.
  const double squares = pen.xx * pen.xx + pen.xy * pen.xy + pen.yx * pen.yx + pen.yy * pen.yy;
  const PixelRect band = mask.Band();
  const double bound = std::sqrt(squares) + 0.5;
  if (std::floor(by + bound) + 1 <= std::max(clip.y0, band.y0) ||
      std::floor(ay - bound) >= std::min(clip.y1, band.y1))
    return;
  // In the pen's own space the nib is the unit circle and the stroke a capsule of radius 1: a
  // point's distance d there less 1, divided by how fast that distance grows across the
  // picture (the length of the inverse's transpose applied to the point's offset, over d), is
  // its distance from the edge in pixels.
  const double det = pen.xx * pen.yy - pen.xy * pen.yx;
  if (det == 0) return;
  const double ixx = pen.yy / det, ixy = -pen.xy / det, iyx = -pen.yx / det, iyy = pen.xx / det;
  const double sx = ixx * (bx - ax) + ixy * (by - ay);
  const double sy = iyx * (bx - ax) + iyy * (by - ay);
  const double s2 = sx * sx + sy * sy;
  // The nib's greatest stretch every way, and across the segment its extent that way.
  const double reach =
      std::sqrt((squares + std::sqrt(std::max(squares * squares - 4 * det * det, 0.0))) / 2) + 0.5;
  const int top = std::max({clip.y0, band.y0, static_cast<int>(std::floor(ay - reach))});
  const int bottom = std::min({clip.y1, band.y1, static_cast<int>(std::floor(by + reach)) + 1});
  const int left = std::max({clip.x0, band.x0, static_cast<int>(std::floor(std::min(ax, bx) - reach))});
  const int right = std::min({clip.x1, band.x1, static_cast<int>(std::floor(std::max(ax, bx) + reach)) + 1});
  if (top >= bottom || left >= right) return;
  const double dx = bx - ax;
  const double dy = by - ay;
  const double length = Length(dx, dy);
  const double side =
      length > 0 ? Length(pen.xx * -dy + pen.yx * dx, pen.xy * -dy + pen.yy * dx) / length + 0.5 : reach;
  const bool slanted = dy > 1e-9 * length;
  const double dxdy = slanted ? dx / dy : 0;
  const double across = slanted ? side * length / dy : 0;
  const F8 fxx = lanes::Splat8(static_cast<float>(ixx)), fxy = lanes::Splat8(static_cast<float>(ixy));
  const F8 fyx = lanes::Splat8(static_cast<float>(iyx)), fyy = lanes::Splat8(static_cast<float>(iyy));
  const F8 fsx = lanes::Splat8(static_cast<float>(sx)), fsy = lanes::Splat8(static_cast<float>(sy));
  const F8 perS2 = lanes::Splat8(s2 > 0 ? static_cast<float>(1 / s2) : 0.0f);
  const F8 half = lanes::Splat8(0.5f), one = lanes::Splat8(1), full = lanes::Splat8(255),
           tiny = lanes::Splat8(1e-12f);
  // Beside the segment, between its ends, the offset from the spine has one direction: its
  // length d is linear in x and the growth of the distance, |g| / d, is the same everywhere.
  // Where that growth would leave the spine less than wholly covered, the full formula holds.
  const double sl = std::sqrt(s2);
  const double nx = s2 > 0 ? -sy / sl : 0, ny = s2 > 0 ? sx / sl : 0;
  const double growth = Length(ixx * nx + iyx * ny, ixy * nx + iyy * ny);
  const bool besideLinear = s2 > 0 && growth > 0 && 0.5 + 1 / growth >= 1;
  const F8 spineX = lanes::Splat8(static_cast<float>(ixx * nx + iyx * ny));
  const double spineY = ixy * nx + iyy * ny;
  const F8 perGrowth = lanes::Splat8(besideLinear ? static_cast<float>(1 / growth) : 0.0f);
  const RowReach reachOf{
      ax, ay, dxdy, across, slanted, static_cast<double>(left), static_cast<double>(right), left, right};
  for (int y = top; y < bottom; ++y) {
    int x0, x1;
    if (!reachOf.Span(y, x0, x1)) continue;
    const double py = y + 0.5;
    const F8 rx = lanes::Splat8(static_cast<float>(x0 + 0.5 - ax));
    const auto ry = static_cast<float>(py - ay);
    const F8 qxRow = lanes::Splat8(static_cast<float>(ixy) * ry);
    const F8 qyRow = lanes::Splat8(static_cast<float>(iyy) * ry);
    const F8 spineRow = lanes::Splat8(static_cast<float>(spineY * (py - ay)));
    LayRow(
        mask.Row(y), x0, x1, [&](F8 i) __attribute__((always_inline)) {
          const F8 px = rx + i;
          const F8 qx = fxx * px + qxRow;
          const F8 qy = fyx * px + qyRow;
          const F8 beside = (qx * fsx + qy * fsy) * perS2;
          if (besideLinear && lanes::AllBetween01(beside))
            return Within(half + (one - lanes::Abs(px * spineX + spineRow)) * perGrowth, 0, 1) * full + half;
          const F8 t = Within(beside, 0, 1);
          const F8 ex = qx - t * fsx;
          const F8 ey = qy - t * fsy;
          const F8 d2 = ex * ex + ey * ey;
          const F8 d = lanes::Sqrt(d2);
          const F8 gx = fxx * ex + fyx * ey;
          const F8 gy = fxy * ex + fyy * ey;
          const F8 c = half + (one - d) * d / lanes::Sqrt(gx * gx + gy * gy);
          // On the spine itself the pixel is wholly inside: the nib is at least a pixel across.
          return Within(lanes::WhereGreater(d2, tiny, c, one), 0, 1) * full + half;
        });
    mask.Touch(y, x0, x1);
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) void StrokeSegmentAvx2(CoverageMask& mask, double ax, double ay, double bx,
                                                       double by, double width, const PixelRect& clip) {
  StrokeSegmentBody(mask, ax, ay, bx, by, width, clip);
}
__attribute__((target("avx2"))) void StrokeSegmentWithPenAvx2(CoverageMask& mask, double ax, double ay,
                                                              double bx, double by, const Pen& pen,
                                                              const PixelRect& clip) {
  StrokeSegmentWithPenBody(mask, ax, ay, bx, by, pen, clip);
}
#endif

}  // namespace

void StrokeSegmentAs(lanes::Version version, CoverageMask& mask, double ax, double ay, double bx, double by,
                     double width, const PixelRect& clip) {
#if defined(__x86_64__)
  if (version == lanes::Version::Avx2) return StrokeSegmentAvx2(mask, ax, ay, bx, by, width, clip);
#endif
  StrokeSegmentBody(mask, ax, ay, bx, by, width, clip);
}

void StrokeSegmentWithPenAs(lanes::Version version, CoverageMask& mask, double ax, double ay, double bx,
                            double by, const Pen& pen, const PixelRect& clip) {
#if defined(__x86_64__)
  if (version == lanes::Version::Avx2) return StrokeSegmentWithPenAvx2(mask, ax, ay, bx, by, pen, clip);
#endif
  StrokeSegmentWithPenBody(mask, ax, ay, bx, by, pen, clip);
}

void StrokeSegment(CoverageMask& mask, double ax, double ay, double bx, double by, double width,
                   const PixelRect& clip) {
  StrokeSegmentAs(lanes::Chosen(), mask, ax, ay, bx, by, width, clip);
}

void StrokeSegmentWithPen(CoverageMask& mask, double ax, double ay, double bx, double by, const Pen& pen,
                          const PixelRect& clip) {
  StrokeSegmentWithPenAs(lanes::Chosen(), mask, ax, ay, bx, by, pen, clip);
}

}  // namespace picpress
