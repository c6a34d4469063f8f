#pragma once
// SetDot: the one way a dot reaches ByteArray.
#include <cstdint>

#include "render/page_raster.h"

namespace picpress {

// Sets the dot at drawing coordinates (x, y). A dot that falls outside the raster is fatal
// error 9 and nothing is written.
void SetDot(PageRaster& raster, int16_t x, int16_t y);

}  // namespace picpress
