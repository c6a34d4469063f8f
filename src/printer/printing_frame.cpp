#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"
#include "printer/epson_fx_stream.h"
#include "printer/epson_lq_stream.h"
#include "printer/laserjet_stream.h"
#include "printer/print_pass.h"
#include "printer/stream_parts.h"

namespace picpress {

void PrintRaster(Pc& pc, int channel, const PrintRequest& request, const PageRaster& raster) {
  const bool laserJet = IsLaserJet(request.printerMode);
  ConsoleWrite(pc, "Printing");
  // A long print should not leave the screen behind the program.
  pc.host.Present(pc.machine);
  OpenDeviceChannel(pc, channel, request.PortName);

  std::string topMargin = TopMarginLineFeeds(request.TM);
  if (laserJet) topMargin += LaserJetResolutionCommand(IsHiRes(request.printerMode));
  WriteRecords(pc, channel, topMargin);

  // Sent after an Esc stop too, so the printer is never left in graphics or a changed spacing.
  std::string endBlock = laserJet ? kEscChar + "*rB" : kEscChar + "2";
  if (request.EjectAnswer == "Y") endBlock += '\x0C';
  try {
    if (laserJet) {
      SendLaserJetBody(pc, channel, request.LM10, raster);
    } else if (request.printerMode == PrinterMode::Lq) {
      SendEpsonLqBody(pc, channel, request.LM10, raster);
    } else {
      SendEpsonFxBody(pc, channel, request.LM10, IsHiRes(request.printerMode), raster);
    }
  } catch (const ProgramEnd& end) {
    // Ctrl-C ends the program in the middle of the body: the end block goes out with the rest
    // when the channel is closed. A refused write is fatal and the device gets nothing more.
    if (end.fatalNumber == 0) WriteRecords(pc, channel, endBlock);
    throw;
  }
  WriteRecords(pc, channel, endBlock);
  CloseAllChannels(pc);
}

}  // namespace picpress
