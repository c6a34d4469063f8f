#include "picture/stroke_coverage.h"

#include <algorithm>
#include <cmath>

namespace picpress {
namespace {

// A vector's length: glibc's hypot guards against overflow that pixel sizes never reach, at
// several times the cost.
inline double Length(double x, double y) {
  return std::sqrt(x * x + y * y);
}

}  // namespace

void StrokeSegment(CoverageMask& mask, double ax, double ay, double bx, double by, double width,
                   const PixelRect& clip) {
  // A pixel is covered by R - d, between 0 and 1, where d is its centre's distance from the
  // segment: exact for a stroke's straight edges along the rows or columns, and within a tenth
  // of the covered area at other angles and at the round ends (about 20 of 255 at worst; the
  // ends of a stroke a pixel wide up to 40).
  const double half = std::max(width, 1.0) / 2;
  const double ink = std::min(width, 1.0);
  const double reach = half + 0.5;
  const double full = 255.0 * ink;
  const PixelRect band = mask.Band();
  const int top = std::max({clip.y0, band.y0, static_cast<int>(std::floor(std::min(ay, by) - reach))});
  const int bottom = std::min({clip.y1, band.y1, static_cast<int>(std::floor(std::max(ay, by) + reach)) + 1});
  const int left = std::max(clip.x0, band.x0);
  const int right = std::min(clip.x1, band.x1);
  if (top >= bottom || left >= right) return;
  const double dx = bx - ax;
  const double dy = by - ay;
  const double length = Length(dx, dy);
  const double ux = length > 0 ? dx / length : 0;
  const double uy = length > 0 ? dy / length : 0;
  const double minX = std::min(ax, bx) - reach;
  const double maxX = std::max(ax, bx) + reach;
  const bool slanted = std::fabs(dy) > 1e-9 * length;
  const double dxdy = slanted ? dx / dy : 0;
  const double slab = slanted ? reach * length / std::fabs(dy) : 0;
  const double perUx = std::fabs(ux) > 1e-12 ? 1 / ux : 0;
  for (int y = top; y < bottom; ++y) {
    const double py = y + 0.5;
    // The pixel centres of the row within the stroke's reach: its slab across the row, within
    // the ends' reach.
    double xl = minX;
    double xr = maxX;
    if (slanted) {
      const double xc = ax + (py - ay) * dxdy;
      xl = std::max(xl, xc - slab);
      xr = std::min(xr, xc + slab);
    }
    const int x0 = std::max(left, static_cast<int>(std::ceil(xl - 0.5)));
    const int x1 = std::min(right, static_cast<int>(std::floor(xr - 0.5)) + 1);
    if (x0 >= x1) continue;
    uint8_t* row = mask.Row(y);
    // Without branches: which way a pixel goes is no pattern a processor can guess.
    auto lay = [&](int x, double d) {
      const double c = std::clamp(reach - d, 0.0, 1.0);
      row[x] = std::max(row[x], static_cast<uint8_t>(c * full + 0.5));
    };
    auto nearerEnd = [&](int x) {
      const double px = x + 0.5;
      return std::sqrt(std::min((px - ax) * (px - ax) + (py - ay) * (py - ay),
                                (px - bx) * (px - bx) + (py - by) * (py - by)));
    };
    // Along and across the segment are linear in x: between the pixels where the centre's
    // foot leaves the segment the distance is the one across it, beyond them an end's.
    const double ry = py - ay;
    const double along0 = (x0 + 0.5 - ax) * ux + ry * uy;
    int m0 = x0;
    int m1 = x0;
    if (length > 0 && std::fabs(ux) > 1e-12) {
      const double at0 = x0 - along0 * perUx;
      const double at1 = x0 + (length - along0) * perUx;
      m0 = std::clamp(static_cast<int>(std::ceil(std::min(at0, at1))), x0, x1);
      m1 = std::clamp(static_cast<int>(std::floor(std::max(at0, at1))) + 1, m0, x1);
    } else if (length > 0 && along0 >= 0 && along0 <= length) {
      m0 = x0;
      m1 = x1;
    }
    for (int x = x0; x < m0; ++x) lay(x, nearerEnd(x));
    double across = (m0 + 0.5 - ax) * uy - ry * ux;
    for (int x = m0; x < m1; ++x, across += uy) lay(x, std::fabs(across));
    for (int x = m1; x < x1; ++x) lay(x, nearerEnd(x));
    mask.Touch(y, x0, x1);
  }
}

}  // namespace picpress

namespace picpress {

void StrokeSegmentWithPen(CoverageMask& mask, double ax, double ay, double bx, double by, const Pen& pen,
                          const PixelRect& clip) {
  // In the pen's own space the nib is the unit circle and the stroke a capsule of radius 1: a
  // point's distance there less 1, divided by how fast that distance grows across the picture,
  // is its distance from the edge in pixels.
  const double det = pen.xx * pen.yy - pen.xy * pen.yx;
  if (det == 0) return;
  const double ixx = pen.yy / det, ixy = -pen.xy / det, iyx = -pen.yx / det, iyy = pen.xx / det;
  const double sx = ixx * (bx - ax) + ixy * (by - ay);
  const double sy = iyx * (bx - ax) + iyy * (by - ay);
  const double s2 = sx * sx + sy * sy;
  // The segment's unit normal in the nib's space, and how many pixels a unit across is there.
  const double sl = std::sqrt(s2);
  const double nx = sl > 0 ? -sy / sl : 0;
  const double ny = sl > 0 ? sx / sl : 0;
  const double acrossScale = 1 / std::max(Length(ixx * nx + iyx * ny, ixy * nx + iyy * ny), 1e-12);
  // The nib reaches its greatest stretch every way, and across the segment its extent that way.
  const double squares = pen.xx * pen.xx + pen.xy * pen.xy + pen.yx * pen.yx + pen.yy * pen.yy;
  const double reach =
      std::sqrt((squares + std::sqrt(std::max(squares * squares - 4 * det * det, 0.0))) / 2) + 0.5;
  // Half a pixel in the nib's space is at most this far: past 1 plus it no pixel is covered.
  const double sum = ixx * ixx + ixy * ixy + iyx * iyx + iyy * iyy;
  const double idet = ixx * iyy - ixy * iyx;
  const double most = std::sqrt((sum + std::sqrt(std::max(sum * sum - 4 * idet * idet, 0.0))) / 2);
  const double beyond = (1 + 0.5 * most) * (1 + 0.5 * most);
  const PixelRect band = mask.Band();
  const int top = std::max({clip.y0, band.y0, static_cast<int>(std::floor(std::min(ay, by) - reach))});
  const int bottom = std::min({clip.y1, band.y1, static_cast<int>(std::floor(std::max(ay, by) + reach)) + 1});
  const int left = std::max({clip.x0, band.x0, static_cast<int>(std::floor(std::min(ax, bx) - reach))});
  const int right = std::min({clip.x1, band.x1, static_cast<int>(std::floor(std::max(ax, bx) + reach)) + 1});
  if (top >= bottom || left >= right) return;
  const double dx = bx - ax;
  const double dy = by - ay;
  const double length = Length(dx, dy);
  const double side =
      length > 0 ? Length(pen.xx * -dy + pen.yx * dx, pen.xy * -dy + pen.yy * dx) / length + 0.5 : reach;
  for (int y = top; y < bottom; ++y) {
    const double py = y + 0.5;
    double xl = left;
    double xr = right;
    if (std::fabs(dy) > 1e-9 * length) {
      const double xc = ax + (py - ay) * dx / dy;
      const double across = side * length / std::fabs(dy);
      xl = std::max(xl, xc - across);
      xr = std::min(xr, xc + across);
    }
    const int x0 = std::max(left, static_cast<int>(std::ceil(xl - 0.5)));
    const int x1 = std::min(right, static_cast<int>(std::floor(xr - 0.5)) + 1);
    if (x0 >= x1) continue;
    uint8_t* row = mask.Row(y);
    auto lay = [&](int x, double c) {
      row[x] = std::max(row[x], static_cast<uint8_t>(std::clamp(c, 0.0, 1.0) * 255 + 0.5));
    };
    // Beyond the ends: the distance from the nearer end, brought back across the edge there.
    auto nearerEnd = [&](int x) {
      const double qx = ixx * (x + 0.5 - ax) + ixy * (py - ay);
      const double qy = iyx * (x + 0.5 - ax) + iyy * (py - ay);
      double ex = qx;
      double ey = qy;
      if ((qx - sx) * (qx - sx) + (qy - sy) * (qy - sy) < qx * qx + qy * qy) {
        ex = qx - sx;
        ey = qy - sy;
      }
      const double d2 = ex * ex + ey * ey;
      if (d2 >= beyond) return 0.0;
      const double d = std::sqrt(d2);
      if (d < 1e-12) return 1.0;
      const double gx = ixx * ex + iyx * ey;
      const double gy = ixy * ex + iyy * ey;
      return 0.5 - (d - 1) * d / std::sqrt(gx * gx + gy * gy);
    };
    // Between them the foot of the centre lies on the segment: the distance across it is
    // linear in x, and so is where the foot lies.
    const double qx0 = ixx * (x0 + 0.5 - ax) + ixy * (py - ay);
    const double qy0 = iyx * (x0 + 0.5 - ax) + iyy * (py - ay);
    int m0 = x0;
    int m1 = x0;
    if (s2 > 0) {
      const double t0 = (qx0 * sx + qy0 * sy) / s2;
      const double dt = (ixx * sx + iyx * sy) / s2;
      if (std::fabs(dt) > 1e-12) {
        const double at0 = x0 - t0 / dt;
        const double at1 = x0 + (1 - t0) / dt;
        m0 = std::clamp(static_cast<int>(std::ceil(std::min(at0, at1))), x0, x1);
        m1 = std::clamp(static_cast<int>(std::floor(std::max(at0, at1))) + 1, m0, x1);
      } else if (t0 >= 0 && t0 <= 1) {
        m1 = x1;
      }
    }
    for (int x = x0; x < m0; ++x) lay(x, nearerEnd(x));
    const double step = ixx * nx + iyx * ny;
    double across = qx0 * nx + qy0 * ny + (m0 - x0) * step;
    for (int x = m0; x < m1; ++x, across += step) lay(x, 0.5 - (std::fabs(across) - 1) * acrossScale);
    for (int x = m1; x < x1; ++x) lay(x, nearerEnd(x));
    mask.Touch(y, x0, x1);
  }
}

}  // namespace picpress
