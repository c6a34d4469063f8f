#include "printer/laserjet_stream.h"

#include "platform/pc/channels.h"
#include "printer/stream_parts.h"

namespace picpress {

std::string LaserJetResolutionCommand(bool hiRes) {
  return EscCommand(hiRes ? "*t300R" : "*t150R");
}

std::string LaserJetRowHeader(int16_t lm10, int16_t rasterWords) {
  // Decimal without a sign: a negative margin starts the row at column 0.
  int column = lm10 > 0 ? lm10 : 0;
  int rowBytes = rasterWords >= 0 ? 2 * (rasterWords + 1) : 0;
  return EscCommand("*rB") + EscCommand("&a") + std::to_string(column) + "C" + EscCommand("*r1A") +
         EscCommand("*b") + std::to_string(rowBytes) + "W";
}

bool SendLaserJetBody(Pc& pc, int channel, int16_t lm10, const PageRaster& raster) {
  // Each row is put together whole, its header and then its words high byte first, and
  // written with one call.
  std::string row = LaserJetRowHeader(lm10, raster.RasterWords);
  const size_t headerBytes = row.size();
  const int words = raster.RasterWords + 1;
  row.resize(headerBytes + 2 * static_cast<size_t>(words > 0 ? words : 0));
  for (int r = raster.RasterLines; r >= 0; --r) {
    if (EscPressed(pc)) return true;
    if (words > 0)
      PutWordsHighByteFirst(raster.ByteArray.data() + static_cast<size_t>(r) * static_cast<size_t>(words),
                            static_cast<size_t>(words), row.data() + headerBytes);
    WriteRecords(pc, channel, row);
  }
  return false;
}

}  // namespace picpress
