/*
 * Works out the strokes and dots that hatch an area from its bounding box. The box is first cut to
 * the frame, then the code steps through whole multiples of the spacing, so positions do not
 * depend on where the area lies. Lines overshoot the box and are left for the caller to clip.
 */
#include "picture/hatch_lines.h"

#include <algorithm>
#include <cmath>

#include "picture/chart_picture.h"

namespace picpress {

void BoxOf(const std::vector<RawPoint>& points, double& x0, double& y0, double& x1, double& y1) {
  // Starting from the first point, not from zero, keeps the origin out of the box; there must be
  // at least one point.
  x0 = x1 = points[0].x;
  y0 = y1 = points[0].y;
  for (const RawPoint& p : points) {
    x0 = std::min(x0, static_cast<double>(p.x));
    x1 = std::max(x1, static_cast<double>(p.x));
    y0 = std::min(y0, static_cast<double>(p.y));
    y1 = std::max(y1, static_cast<double>(p.y));
  }
}

std::vector<HatchLine> HatchLinesOver(const Hatch& h, double x0, double y0, double x1, double y1,
                                      double margin) {
  std::vector<HatchLine> lines;
  // Nothing outside the frame is drawn.
  x0 = std::max(x0, 0.0);
  y0 = std::max(y0, 0.0);
  x1 = std::min(x1, kFrameWidth);
  y1 = std::min(y1, kFrameHeight);
  // A box wholly outside the frame is inverted by the cut: x from 3300 to 3400 becomes 3300 to
  // 3200. A box of no width still passes.
  if (h.kind == Hatch::Kind::Solid || x0 > x1 || y0 > y1) return lines;
  if (h.kind == Hatch::Kind::Dots) {
    // Every other row shifted by half a step.
    for (long row = static_cast<long>(std::floor((y0 - margin) / h.spacing));
         static_cast<double>(row) * h.spacing <= y1 + margin; ++row) {
      const double y = static_cast<double>(row) * h.spacing;
      // The bit test also holds for negative odd rows, so the stagger carries on unbroken below
      // zero.
      const double shift = (row & 1) ? h.spacing / 2 : 0;
      for (double x = std::floor((x0 - margin) / h.spacing) * h.spacing + shift; x <= x1 + margin + h.spacing;
           x += h.spacing)
        lines.push_back({x, y, x, y});
    }
    return lines;
  }
  for (double angle : {h.angle1, h.angle2}) {
    const double a = angle * M_PI / 180.0;
    const double dx = std::cos(a);
    const double dy = std::sin(a);
    // Lines x * -dy + y * dx = k * spacing, across the box.
    const double corners[4] = {-x0 * dy + y0 * dx, -x1 * dy + y0 * dx, -x0 * dy + y1 * dx,
                               -x1 * dy + y1 * dx};
    // The corners' least and greatest offsets across the lines bound k. At angle 0, spacing 20 and
    // no margin, a box with y from 25 to 65 gives k = 2 and 3: lines at 40 and 60.
    const double lo = *std::min_element(corners, corners + 4) - margin;
    const double hi = *std::max_element(corners, corners + 4) + margin;
    // A full diagonal each way from the point nearest the centre is enough to cross the box at any
    // angle.
    const double reach = std::hypot(x1 - x0, y1 - y0) + margin;
    const double cx = (x0 + x1) / 2;
    const double cy = (y0 + y1) / 2;
    for (double k = std::ceil(lo / h.spacing); k * h.spacing <= hi; ++k) {
      // The point of the line nearest the box's centre, and the line through it.
      const double off = k * h.spacing - (-cx * dy + cy * dx);
      const double px = cx - off * dy;
      const double py = cy + off * dx;
      lines.push_back({px - dx * reach, py - dy * reach, px + dx * reach, py + dy * reach});
    }
    // Equal angles mean a single family, which would otherwise be added twice.
    if (h.angle2 == h.angle1) break;
  }
  return lines;
}

}  // namespace picpress
