#include "control/run.h"
#include "printer/print_pass.h"

namespace picpress {

void RenderAndPrint(Run& run) {
  RasterRequest request{
      run.setup.PrinterKind, run.setup.EpsonModel, run.passResolution, run.plot.W, run.plot.H,
      run.RotateFlag};
  PrepareRaster(run.pc, request, run.BitValue, run.BytePairMask, run.raster);
  // Every pass starts as the first one does, whatever the previous chart left behind.
  run.interpreter = InterpreterState{};
  BuildRaster(run.pc, kPicChannel, run.EscChar, run.glyphTable, run.raster, run.interpreter);
  PrintRequest print{run.setup.PortName, run.setup.EjectAnswer, run.EscChar,          run.plot.TM,
                     run.LM10,           run.setup.PrinterKind, run.setup.EpsonModel, run.passResolution};
  PrintRaster(run.pc, kPicChannel, print, run.raster);
}

}  // namespace picpress
