#pragma once
// The PCL raster stream of a LaserJet: one transfer command per raster row.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"
#include "render/page_raster.h"

namespace picpress {

// ESC "*t300R" at HiRes, ESC "*t150R" at LoRes.
std::string LaserJetResolutionCommand(bool hiRes);
// ESC "*rB" ESC "&a" L "C" ESC "*r1A" ESC "*b" B "W": back to the left margin, then one row.
std::string LaserJetRowHeader(int16_t lm10, int16_t rasterWords);
// Rows from RasterLines down to 0, each with the row header; Esc before a row stops (true).
bool SendLaserJetBody(Pc& pc, int channel, int16_t lm10, const PageRaster& raster);

}  // namespace picpress
