/*
 * Cuts each column, top byte first, into bands of three bytes and sends each band in one write.
 * The spacing set at the start makes each band's closing CR LF feed the paper.
 */
#include "printer/epson_lq_stream.h"

#include "platform/pc/channels.h"
#include "printer/stream_parts.h"

namespace picpress {

std::string EpsonLqGraphicsCommand(int16_t lm10, const PageRaster& raster) {
  return LeftMarginBlanks(lm10) + EscCommand("*") + std::string(1, '\x27') +
         CountBytes(raster.RasterLines + 1);
}

uint8_t LqColumnByte(const PageRaster& raster, int i, int b) {
  // With RasterWords 3, b = 5 gives j = 1 and the low byte; b = 8 gives j = -1, past the column's
  // end.
  int j = raster.RasterWords - b / 2;
  if (j < 0) return 0x00;
  uint16_t word = raster.Word(i, j);
  return b % 2 == 0 ? HighByte(word) : LowByte(word);
}

bool SendEpsonLqBody(Pc& pc, int channel, int16_t lm10, const PageRaster& raster) {
  WriteRecords(pc, channel, EscCommand("3") + std::string(1, '\x18'));
  const std::string g = EpsonLqGraphicsCommand(lm10, raster);
  const int columnBytes = 2 * (raster.RasterWords + 1);
  // Rounds up: RasterWords 3 gives 8 bytes and (8 + 2) / 3 = 3 bands, the last padded with one
  // 0x00.
  const int bands = (columnBytes + 2) / 3;
  // A band is put together whole and written with one call.
  std::string bandBytes;
  for (int band = 0; band < bands; ++band) {
    if (EscPressed(pc)) return true;
    bandBytes.assign(g);
    for (int k = 0; k <= raster.RasterLines; ++k) {
      int i = EpsonColumn(raster, k);
      for (int b = 3 * band; b < 3 * band + 3; ++b)
        bandBytes.push_back(static_cast<char>(LqColumnByte(raster, i, b)));
    }
    bandBytes.append("\r\n");
    WriteRecords(pc, channel, bandBytes);
  }
  return false;
}

}  // namespace picpress
