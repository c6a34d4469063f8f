#pragma once
// The printer half of the pass: the port check before a file is opened, and the printing
// phase that sends ByteArray to the device.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"
#include "render/page_raster.h"
#include "render/printer_mode.h"

namespace picpress {

// Returns when the printer is ready or the user goes on anyway; A ends the program.
void CheckPrinterPort(Pc& pc, const std::string& portName);

struct PrintRequest {
  PrinterMode printerMode = PrinterMode::FxHiRes;
  std::string PortName;
  float TM = 0;
  int16_t LM10 = 0;
  std::string EjectAnswer;
};

// "Printing", then the device opened on `channel`: top margin, body, end block, close.
// Esc stops the body; the end block is still sent, and so it is when Ctrl-C or an ending
// signal ends the run during the page. After a stop, a printer that takes nothing gets
// kDeviceGrace for the rest; it never keeps the keyboard from being read during the page.
void PrintRaster(Pc& pc, int channel, const PrintRequest& request, const PageRaster& raster);

}  // namespace picpress
