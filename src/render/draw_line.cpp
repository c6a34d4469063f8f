#include "render/draw_line.h"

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

}  // namespace

void DrawLine(PageRaster& raster, int16_t x0, int16_t y0, int16_t x1, int16_t y1) {
  DotWriter dots(raster);
  SetDot(dots, x0, y0);
  const int16_t dx = Sub16(x1, x0);
  const int16_t dy = Sub16(y1, y0);
  // x is the major axis only when strictly longer; a 45-degree line steps along y.
  if (Abs16(dx) > Abs16(dy)) {
    WalkMajorAxis(x0, y0, dx, dy, [&](int16_t x, int16_t y) { SetDot(dots, x, y); });
  } else {
    WalkMajorAxis(y0, x0, dy, dx, [&](int16_t y, int16_t x) { SetDot(dots, x, y); });
  }
}

}  // namespace picpress
