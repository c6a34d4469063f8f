#include "control/run.h"
#include "platform/pc/console.h"
#include "platform/pc/line_input.h"

namespace picpress {

constexpr const char* kBanner =
    "Prints Lotus PIC files... picpress for Linux, free software without warranty";

void FillFixedTables(Run& run) {
  FillBitValue(run.BitValue);
  FillBytePairMask(run.BytePairMask);
}

void StartUp(Run& run) {
  Pc& pc = run.pc;
  FillFixedTables(run);
  ConsoleWriteLine(pc, kBanner);

  PrinterSetup& setup = run.setup;
  setup.PrinterKind = InputNumber(pc, "Select  0)Epson  1)LaserJet : ");
  if (setup.PrinterKind == 0) setup.EpsonModel = InputNumber(pc, "Select Epson  0)FX  1)LQ: ");
  if (setup.EpsonModel != 0)
    setup.Resolution = 1;
  else
    setup.Resolution = InputNumber(pc, "Select  0)HiRes  1)LoRes: ");
  setup.PortName = "LPT1";
  std::string port = InputText(pc, "Select LPT(1,2,3..) port: ");
  if (!port.empty()) setup.PortName[3] = port[0];
  run.printerMode = PrinterModeOf(setup);
}

}  // namespace picpress
