#pragma once
// A plane's affine map, as PDF and SVG write one: x' = xx x + xy y + x0, y' = yx x + yy y + y0.
#include <cmath>

namespace picpress {

struct Affine {
  double xx = 1;
  double yx = 0;
  double xy = 0;
  double yy = 1;
  double x0 = 0;
  double y0 = 0;

  void Apply(double x, double y, double& outX, double& outY) const {
    outX = xx * x + xy * y + x0;
    outY = yx * x + yy * y + y0;
  }
};

// First `first`, then `then`.
inline Affine Then(const Affine& first, const Affine& then) {
  return Affine{
      first.xx * then.xx + first.yx * then.xy,           first.xx * then.yx + first.yx * then.yy,
      first.xy * then.xx + first.yy * then.xy,           first.xy * then.yx + first.yy * then.yy,
      first.x0 * then.xx + first.y0 * then.xy + then.x0, first.x0 * then.yx + first.y0 * then.yy + then.y0};
}

// How much the map enlarges a length, on the average of its directions.
inline double ScaleOf(const Affine& m) {
  return std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx));
}

}  // namespace picpress
