#pragma once
// The Epson FX bit-image stream: ESC "L" graphics, two head passes per raster word.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"
#include "render/page_raster.h"

namespace picpress {

// LM10 blanks, then ESC "L" nL nH for RasterLines + 1 columns.
std::string EpsonFxGraphicsCommand(int16_t lm10, const PageRaster& raster);
// Words from RasterWords down to 0: the high bytes, a small feed, the low bytes, the rest of
// the word's feed (1 + 23 at HiRes, 24 + 24 at LoRes, in 1/216 inch). Esc before a word stops
// (true).
bool SendEpsonFxBody(Pc& pc, int channel, int16_t lm10, bool hiRes, const PageRaster& raster);

}  // namespace picpress
