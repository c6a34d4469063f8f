#pragma once
// The run's own record: everything that lives from start-up to the end of the program.
#include <cstdint>
#include <string>

#include "control/printer_setup.h"
#include "platform/pc/host.h"
#include "platform/pc/pc.h"
#include "render/bit_tables.h"
#include "render/glyph_table.h"
#include "render/page_raster.h"
#include "render/render_pass.h"
#include "screen/plot_size.h"

namespace picpress {

constexpr int kPicChannel = 1;

struct RunRecord {
  explicit RunRecord(Pc& p) : pc(p) {}
  Pc& pc;
  PrinterSetup setup;
  PrinterMode printerMode = PrinterMode::FxHiRes;  // from the answers, once
  // The constant table itself: a copy of its 58 KiB would be cleared and written at every start.
  const GlyphTable& glyphTable = BuiltInGlyphTable();
  BitTable BitValue{};
  BitTable BytePairMask{};
  // Set anew for every file.
  PlotSize plot;
  int16_t RotateFlag = 0;
  int16_t LM10 = 0;
  std::string fileName;
  // The pass.
  PageRaster raster;
  InterpreterState interpreter;
};

// Start-up: the fixed tables, the banner, the printer questions and the printer mode.
void StartUp(RunRecord& run);
// BitValue and BytePairMask, as every pass needs them (the glyph table is built in).
void FillFixedTables(RunRecord& run);
// The main loop; never returns (the program ends inside it).
[[noreturn]] void MainLoop(RunRecord& run);
// One file's pass: RenderChart, then PrintChart.
void RenderAndPrint(RunRecord& run);
// The drawing half of the pass: PrepareRaster, then BuildRaster, which closes the file.
void RenderChart(RunRecord& run);
// The printing half: the printing phase that sends the raster to the port.
void PrintChart(RunRecord& run);

// The whole program on a host: returns the exit code, every channel closed.
int RunProgram(Host& host, PcBounds bounds = {});

}  // namespace picpress
