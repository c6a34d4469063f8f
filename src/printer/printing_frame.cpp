#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"
#include "printer/epson_fx_stream.h"
#include "printer/epson_lq_stream.h"
#include "printer/laserjet_stream.h"
#include "printer/print_pass.h"
#include "printer/stream_parts.h"

namespace picpress {
namespace {

// True when Esc stopped the body.
bool SendBody(Pc& pc, int channel, const PrintRequest& request, const PageRaster& raster) {
  if (IsLaserJet(request.printerMode)) return SendLaserJetBody(pc, channel, request.LM10, raster);
  if (request.printerMode == PrinterMode::Lq) return SendEpsonLqBody(pc, channel, request.LM10, raster);
  return SendEpsonFxBody(pc, channel, request.LM10, IsHiRes(request.printerMode), raster);
}

// A printer may be slow over the last bytes of a page, or stall on them: the keyboard is
// read meanwhile, as between the rows. Returns when the device has them all, or on Esc.
void AwaitLastBytes(Pc& pc, int channel) {
  while (DeliverRecords(pc, channel) == Delivery::KeyFirst)
    if (EscPressed(pc)) return;
}

}  // namespace

void PrintRaster(Pc& pc, int channel, const PrintRequest& request, const PageRaster& raster) {
  const bool laserJet = IsLaserJet(request.printerMode);
  ConsoleWrite(pc, "Printing");
  // A long print should not leave the screen behind the program.
  pc.host.Present(pc.machine);
  OpenDeviceChannel(pc, channel, request.PortName);

  std::string topMargin = TopMarginLineFeeds(request.TM);
  if (laserJet) topMargin += LaserJetResolutionCommand(IsHiRes(request.printerMode));
  // Sent after an Esc stop, and when the run ends during the page, too, so that the printer is
  // never left in graphics or a changed spacing. The body stops only before a row, a word or a
  // band, so the block never lands inside raster data.
  std::string endBlock = laserJet ? EscCommand("*rB") : EscCommand("2");
  if (request.EjectAnswer == "Y") endBlock += '\x0C';
  bool endBlockWritten = false;
  try {
    WriteRecords(pc, channel, topMargin);
    if (!SendBody(pc, channel, request, raster)) {
      WriteRecords(pc, channel, endBlock);
      endBlockWritten = true;
      AwaitLastBytes(pc, channel);
    }
  } catch (const ProgramEnd& end) {
    // Ctrl-C or an ending signal, found at a key look. A device that failed (a fatal report)
    // is not written again.
    if (end.kind == EndKind::Fatal) throw;
    try {
      CloseChannel(pc, channel, endBlockWritten ? "" : endBlock);
    } catch (const ProgramEnd&) {
      // The device failed over the end block: the run ends as it was ending.
    }
    throw;
  }
  // After Esc, a printer that is slow over the bytes it was given still gets to the end block.
  CloseChannel(pc, channel, endBlockWritten ? "" : endBlock, Grace::FromLastTaken);
}

}  // namespace picpress
