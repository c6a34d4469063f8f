/*
 * Runs a chart's pass in two halves joined by run.raster: one draws the chart open on kPicChannel,
 * the other sends the result to the port. Drawing must come first; PrintChart can then be repeated
 * for further copies.
 */
#include "control/run.h"
#include "printer/print_pass.h"

namespace picpress {

void RenderAndPrint(RunRecord& run) {
  RenderChart(run);
  PrintChart(run);
}

void RenderChart(RunRecord& run) {
  // The plot, RotateFlag and printerMode must already be set for this chart.
  const RasterRequest request{
      .printerMode = run.printerMode, .W = run.plot.W, .H = run.plot.H, .RotateFlag = run.RotateFlag};
  PrepareRaster(run.pc, request, run.BitValue, run.BytePairMask, run.raster);
  // Every pass starts as the first one does, whatever the previous chart left behind.
  run.interpreter = InterpreterState{};
  BuildRaster(run.pc, kPicChannel, run.glyphTable, run.raster, run.interpreter);
}

void PrintChart(RunRecord& run) {
  const PrintRequest print{.printerMode = run.printerMode,
                           .PortName = run.setup.PortName,
                           .TM = run.plot.TM,
                           .LM10 = run.LM10,
                           .EjectAnswer = run.setup.EjectAnswer};
  PrintRaster(run.pc, kPicChannel, print, run.raster);
}

}  // namespace picpress
