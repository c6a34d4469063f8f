#pragma once
// Where and how big a PIC text command draws its text, from its code byte and length.
#include <cstdint>

#include "render/page_raster.h"

namespace picpress {

struct TextPlacement {
  int16_t x = 0;
  int16_t y = 0;
  float size = 0;
  bool vertical = false;
};

// Codes 0 to 9 are horizontal, 10 to 255 vertical; the text is kept inside the raster's top
// (horizontal) or left edge (vertical).
TextPlacement PlaceText(const PageRaster& raster, uint8_t code, int length, int16_t curX, int16_t curY,
                        float textSize);

}  // namespace picpress
