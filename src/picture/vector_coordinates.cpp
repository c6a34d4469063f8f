#include "picture/vector_coordinates.h"

#include <cmath>

#include "picture/chart_picture.h"

namespace picpress {
namespace {

bool Near(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

// A scale alike both ways, with or without a quarter turn or a mirror: a round pen stays round.
bool KeepsShapes(const Affine& m) {
  if (m.xy == 0 && m.yx == 0) return Near(std::fabs(m.xx), std::fabs(m.yy));
  if (m.xx == 0 && m.yy == 0) return Near(std::fabs(m.xy), std::fabs(m.yx));
  return false;
}

}  // namespace

VectorCoordinates CoordinatesFor(const Affine& chartToPage) {
  VectorCoordinates c;
  c.mapped = !KeepsShapes(chartToPage);
  c.chartToPage = chartToPage;
  c.pageScale = ScaleOf(chartToPage);
  return c;
}

FrameCorners FrameOnPage(const Affine& chartToPage) {
  FrameCorners f;
  const double xs[4] = {0, kFrameWidth, kFrameWidth, 0};
  const double ys[4] = {0, 0, kFrameHeight, kFrameHeight};
  for (int k = 0; k < 4; ++k) chartToPage.Apply(xs[k], ys[k], f.x[k], f.y[k]);
  return f;
}

}  // namespace picpress
