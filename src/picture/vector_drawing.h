#pragma once
// A chart's lines and areas drawn through cairo, in chart units as the format means them
// (colours, fills, a monochrome picture's hatches).
#include <cairo.h>

#include "picture/affine.h"
#include "picture/chart_picture.h"

namespace picpress {

struct VectorStyle {
  bool mono = false;
  // Device units of one chart unit (about; the picture may be stretched), and the least width
  // a line may have there (a pixel of a PNG; 0 for vectors).
  double deviceScale = 1;
  double thinnestLine = 0;
};

// cairo's matrix must take chart units to the device; it is kept. The labels are the caller's
// to draw, after these.
void DrawChartItems(cairo_t* cr, const ChartPicture& picture, VectorStyle style);

inline cairo_matrix_t CairoMatrix(const Affine& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.xx, m.yx, m.xy, m.yy, m.x0, m.y0);
  return c;
}

}  // namespace picpress
