#pragma once
// DrawLine: a one-dot-wide straight line between two points in drawing coordinates.
#include <cstdint>

#include "render/page_raster.h"

namespace picpress {

// Sets n + 1 dots from (x0, y0) to (x1, y1), stepping along the longer axis (y when the two
// are equal). No clipping: a dot outside the raster is fatal error 9.
void DrawLine(PageRaster& raster, int16_t x0, int16_t y0, int16_t x1, int16_t y1);

}  // namespace picpress
