/*
 * Turns each raster word into two head passes, high bytes then low bytes, and sends both in one
 * write. The graphics command is built once and repeated before each pass, because the printer
 * leaves graphics after the counted columns.
 */
#include "printer/epson_fx_stream.h"

#include "platform/pc/channels.h"
#include "printer/stream_parts.h"

namespace picpress {
namespace {

// The carriage return brings the head back to the left edge, since ESC "J" only moves the paper.
std::string PaperFeed(int k) {
  return "\r" + EscCommand("J") + std::string(1, static_cast<char>(k));
}

}  // namespace

std::string EpsonFxGraphicsCommand(int16_t lm10, const PageRaster& raster) {
  return LeftMarginBlanks(lm10) + EscCommand("L") + CountBytes(raster.RasterLines + 1);
}

bool SendEpsonFxBody(Pc& pc, int channel, int16_t lm10, bool hiRes, const PageRaster& raster) {
  const std::string g = EpsonFxGraphicsCommand(lm10, raster);
  const std::string firstFeed = PaperFeed(hiRes ? 1 : 24);
  const std::string secondFeed = PaperFeed(hiRes ? 23 : 24);
  // A word's two passes are put together whole and written with one call.
  const int columns = raster.RasterLines + 1;
  std::string passes;
  for (int j = raster.RasterWords; j >= 0; --j) {
    // Looking only here keeps a stop from cutting a pass short of the column count its command
    // announced.
    if (EscPressed(pc)) return true;
    passes.assign(g);
    for (int k = 0; k < columns; ++k)
      passes.push_back(static_cast<char>(HighByte(raster.Word(EpsonColumn(raster, k), j))));
    passes.append(firstFeed).append(g);
    for (int k = 0; k < columns; ++k)
      passes.push_back(static_cast<char>(LowByte(raster.Word(EpsonColumn(raster, k), j))));
    passes.append(secondFeed);
    WriteRecords(pc, channel, passes);
  }
  return false;
}

}  // namespace picpress
