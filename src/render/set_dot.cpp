/*
 * The failing path of SetDot, which picks the fatal error and never returns.
 */
#include "render/set_dot.h"

#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"

namespace picpress {

void RefuseDot(const PageRaster& raster, int16_t y) {
  // Called for its overflow check alone; the difference is dropped.
  if (!raster.Transposed && raster.laserJet) Sub16(raster.YDots, y);
  FatalError(kSubscriptOutOfRange);
}

}  // namespace picpress
