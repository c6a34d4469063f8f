#include "printer/laserjet_stream.h"

#include "platform/pc/channels.h"
#include "printer/stream_parts.h"

namespace picpress {

std::string LaserJetResolutionCommand(bool hiRes) {
  return kEscChar + (hiRes ? "*t300R" : "*t150R");
}

std::string LaserJetRowHeader(int16_t lm10, int16_t rasterWords) {
  // Decimal without a sign: a negative margin starts the row at column 0.
  int column = lm10 > 0 ? lm10 : 0;
  int rowBytes = rasterWords >= 0 ? 2 * (rasterWords + 1) : 0;
  return kEscChar + "*rB" + kEscChar + "&a" + std::to_string(column) + "C" + kEscChar + "*r1A" + kEscChar +
         "*b" + std::to_string(rowBytes) + "W";
}

bool SendLaserJetBody(Pc& pc, int channel, int16_t lm10, const PageRaster& raster) {
  const std::string header = LaserJetRowHeader(lm10, raster.RasterWords);
  for (int r = raster.RasterLines; r >= 0; --r) {
    if (EscPressed(pc)) return true;
    WriteRecords(pc, channel, header);
    for (int j = 0; j <= raster.RasterWords; ++j) {
      uint16_t word = raster.Word(r, j);
      WriteRecord(pc, channel, HighByte(word));
      WriteRecord(pc, channel, LowByte(word));
    }
  }
  return false;
}

}  // namespace picpress
