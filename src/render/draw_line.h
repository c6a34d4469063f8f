#pragma once
// DrawLine: a one-dot-wide straight line between two points in drawing coordinates.
#include <cstdint>

#include "render/page_raster.h"

namespace picpress {

// Sets n + 1 dots from (X0, Y0) to (X1, Y1), stepping along the longer axis (y when the two
// are equal). No clipping: a dot outside the raster is fatal error 9.
void DrawLine(PageRaster& raster, int16_t X0, int16_t Y0, int16_t X1, int16_t Y1);

}  // namespace picpress
