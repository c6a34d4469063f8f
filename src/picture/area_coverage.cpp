#include "picture/area_coverage.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace picpress {

void AreaCoverage::AddEdge(double x0, double y0, double x1, double y1) {
  const double w = width_;
  // Split where the edge leaves the picture's columns: a part beyond a side runs along it.
  auto crossing = [&](double edge) { return y0 + (y1 - y0) * (edge - x0) / (x1 - x0); };
  double ys[4] = {y0, 0, 0, y1};
  double xs[4] = {x0, 0, 0, x1};
  int n = 1;
  for (double side : {0.0, w}) {
    if ((x0 < side) != (x1 < side) && x0 != x1) {
      xs[n] = side;
      ys[n] = crossing(side);
      ++n;
    }
  }
  if (n == 3 && (xs[1] - x0) * (x1 - x0) > (xs[2] - x0) * (x1 - x0)) {
    std::swap(xs[1], xs[2]);
    std::swap(ys[1], ys[2]);
  }
  xs[n] = x1;
  ys[n] = y1;
  for (int k = 0; k < n; ++k)
    AddInside(std::clamp(xs[k], 0.0, w), ys[k], std::clamp(xs[k + 1], 0.0, w), ys[k + 1]);
}

void AreaCoverage::AddInside(double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  float dir = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1;
  }
  const double top = std::max(y0, static_cast<double>(top_));
  const double bottom = std::min(y1, static_cast<double>(top_ + rows_));
  if (top >= bottom) return;
  const double dxdy = (x1 - x0) / (y1 - y0);
  // The edge lies within the picture's columns; worked out row by row, its x may stray past a
  // side by a rounding, which must not reach a cell outside the row.
  const auto w = static_cast<double>(width_);
  double x = std::clamp(x0 + (top - y0) * dxdy, 0.0, w);
  for (int y = static_cast<int>(std::floor(top)); y < bottom; ++y) {
    float* cells = &cells_[static_cast<size_t>(y - top_) * stride_];
    const double rowTop = std::max(static_cast<double>(y), top);
    const double rowBottom = std::min(static_cast<double>(y + 1), bottom);
    const double dy = rowBottom - rowTop;
    const double xNext = std::clamp(x + dxdy * dy, 0.0, w);
    const double d = dy * dir;
    const double a = std::min(x, xNext);
    const double b = std::max(x, xNext);
    const double aFloor = std::floor(a);
    const int ai = static_cast<int>(aFloor);
    const int bi = static_cast<int>(std::ceil(b));
    Touch(y, ai, std::max(ai + 1, bi));
    if (bi <= ai + 1) {
      // Within one cell: the part right of the edge's middle there.
      const double mid = 0.5 * (x + xNext) - aFloor;
      cells[ai] += static_cast<float>(d - d * mid);
      cells[ai + 1] += static_cast<float>(d * mid);
    } else {
      const double s = 1 / (b - a);
      const double af = a - aFloor;
      const double firstArea = 0.5 * s * (1 - af) * (1 - af);
      const double bf = b - bi + 1;
      const double lastArea = 0.5 * s * bf * bf;
      cells[ai] += static_cast<float>(d * firstArea);
      if (bi == ai + 2) {
        cells[ai + 1] += static_cast<float>(d * (1 - firstArea - lastArea));
      } else {
        const double second = s * (1.5 - af);
        cells[ai + 1] += static_cast<float>(d * (second - firstArea));
        for (int k = ai + 2; k < bi - 1; ++k) cells[k] += static_cast<float>(d * s);
        const double before = second + (bi - ai - 3) * s;
        cells[bi - 1] += static_cast<float>(d * (1 - before - lastArea));
      }
      cells[bi] += static_cast<float>(d * lastArea);
    }
    x = xNext;
  }
}

}  // namespace picpress
