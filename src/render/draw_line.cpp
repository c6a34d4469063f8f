#include "render/draw_line.h"

#include "platform/numbers.h"
#include "render/set_dot.h"

namespace picpress {

void DrawLine(PageRaster& raster, int16_t X0, int16_t Y0, int16_t X1, int16_t Y1) {
  SetDot(raster, X0, Y0);
  const int16_t dx = Sub16(X1, X0);
  const int16_t dy = Sub16(Y1, Y0);
  const int16_t adx = Abs16(dx);
  const int16_t ady = Abs16(dy);
  // The minor axis follows a single-precision accumulator advanced by repeated addition, so
  // the last dot is computed like the others and the end point is not forced.
  if (adx > ady) {
    const int16_t n = adx;
    const float slope = static_cast<float>(dy) / static_cast<float>(n);
    const int step = dx < 0 ? -1 : 1;
    float accumulator = static_cast<float>(Y0);
    int16_t x = X0;
    for (int16_t m = 0; m < n; ++m) {
      x = Add16(x, step);
      accumulator = accumulator + slope;
      SetDot(raster, x, Nearest(accumulator));
    }
  } else {
    const int16_t n = ady;
    if (n == 0) return;
    const float slope = static_cast<float>(dx) / static_cast<float>(n);
    const int step = dy < 0 ? -1 : 1;
    float accumulator = static_cast<float>(X0);
    int16_t y = Y0;
    for (int16_t m = 0; m < n; ++m) {
      y = Add16(y, step);
      accumulator = accumulator + slope;
      SetDot(raster, Nearest(accumulator), y);
    }
  }
}

}  // namespace picpress
