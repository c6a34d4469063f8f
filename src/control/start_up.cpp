/*
 * Prepares the run record before the first chart: it fills the fixed tables, shows the banner and
 * turns the typed answers into a printer setup and mode. Earlier answers decide which questions
 * follow.
 */
#include "control/run.h"
#include "platform/pc/console.h"
#include "platform/pc/line_input.h"

namespace picpress {

constexpr const char* kBanner =
    "Prints Lotus PIC files... picpress for Linux, free software without warranty";

void FillFixedTables(RunRecord& run) {
  FillBitValue(run.BitValue);
  FillBytePairMask(run.BytePairMask);
}

void StartUp(RunRecord& run) {
  Pc& pc = run.pc;
  FillFixedTables(run);
  ConsoleWriteLine(pc, kBanner);

  PrinterSetup& setup = run.setup;
  setup.PrinterKind = InputNumber(pc, "Select  0)Epson  1)LaserJet : ") != 0 ? PrinterKindAnswer::LaserJet
                                                                             : PrinterKindAnswer::Epson;
  if (setup.PrinterKind == PrinterKindAnswer::Epson)
    setup.EpsonModel =
        InputNumber(pc, "Select Epson  0)FX  1)LQ: ") != 0 ? EpsonModelAnswer::Lq : EpsonModelAnswer::Fx;
  // A LaserJet skips the model question and keeps the default Fx, so it is still asked for its
  // resolution.
  if (setup.EpsonModel == EpsonModelAnswer::Lq)
    setup.Resolution = ResolutionAnswer::LoRes;
  else
    setup.Resolution = InputNumber(pc, "Select  0)HiRes  1)LoRes: ") != 0 ? ResolutionAnswer::LoRes
                                                                          : ResolutionAnswer::HiRes;
  setup.PortName = "LPT1";
  std::string port = InputText(pc, "Select LPT(1,2,3..) port: ");
  // Only the first character replaces the digit: "2" gives LPT2, and an empty answer keeps LPT1.
  if (!port.empty()) setup.PortName[3] = port[0];
  run.printerMode = PrinterModeOf(setup);
}

}  // namespace picpress
