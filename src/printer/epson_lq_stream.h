#pragma once
// The Epson LQ bit-image stream: ESC "*" 39 graphics, bands of 24 dot rows.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"
#include "render/page_raster.h"

namespace picpress {

// LM10 blanks, then ESC "*" 39 nL nH for RasterLines + 1 columns.
std::string EpsonLqGraphicsCommand(int16_t lm10, const PageRaster& raster);
// Byte b of column i read from the top down: high(RW), low(RW), high(RW - 1), ...; 0x00 past
// the last byte, which fills the last band of a column whose byte count is not a multiple of 3.
uint8_t LqColumnByte(const PageRaster& raster, int i, int b);
// ESC "3" 24, then bands of three bytes per column, each ended by CR LF; Esc before a band
// stops (true).
bool SendEpsonLqBody(Pc& pc, int channel, int16_t lm10, const PageRaster& raster);

}  // namespace picpress
