#pragma once
// What DrawText's two ways of drawing a character share: the pen at the character's anchor.
#include <cstdint>

#include "platform/pc/numbers.h"
#include "render/page_raster.h"
#include "render/set_dot.h"

namespace picpress {

struct Pen {
  DotWriter& dots;
  const PageRaster& raster;
  int16_t x;
  int16_t y;
  bool vertical;

  // A dot at absolute drawing coordinates, dropped when it lies off the raster.
  void Place(int16_t px, int16_t py) const {
    if (px < 0 || px > raster.XDots || py < 0 || py > raster.YDots) return;
    SetDot(dots, px, py);
  }
  // A dot at offset (u along the text, v up the glyph) from the anchor.
  void PlaceOffset(int16_t u, int16_t v) const {
    if (vertical)
      Place(Sub16(x, v), Add16(y, u));
    else
      Place(Add16(x, u), Add16(y, v));
  }
};

}  // namespace picpress
