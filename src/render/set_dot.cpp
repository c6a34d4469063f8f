#include "render/set_dot.h"

#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"

namespace picpress {

void SetDot(PageRaster& raster, int16_t x, int16_t y) {
  int i;
  int p;
  if (raster.Transposed) {
    i = y;
    p = x;
  } else {
    i = x;
    // The LaserJet prints its raster rows from the top of the chart down.
    p = raster.laserJet ? Sub16(raster.YDots, y) : y;
  }
  // Division and remainder truncate toward zero, so a small negative p gives a negative bit.
  int j = p / 16;
  int k = p % 16;
  if (i < 0 || i > raster.RasterLines || j < 0 || j > raster.RasterWords || k < 0)
    FatalError(kSubscriptOutOfRange);
  raster.Word(i, j) |= raster.MaskTable[k];
}

}  // namespace picpress
