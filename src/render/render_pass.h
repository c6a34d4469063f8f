#pragma once
// The drawing half of the render-and-print pass: PrepareRaster and BuildRaster.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"
#include "render/bit_tables.h"
#include "render/glyph_table.h"
#include "render/page_raster.h"
#include "render/printer_mode.h"

namespace picpress {

// What PrepareRaster reads of the printer set-up and the plot size.
struct RasterRequest {
  PrinterMode printerMode = PrinterMode::FxHiRes;
  float W = 0;
  float H = 0;
  int16_t RotateFlag = 0;
};

// The interpreter's state.
struct InterpreterState {
  int16_t curX = 0;
  int16_t curY = 0;
  float TextSize = 0;
};

// Sizes, checks and clears ByteArray and computes the pass values; writes the two memory
// lines. Ends the program when the raster does not fit. The two tables are only read.
void PrepareRaster(Pc& pc, const RasterRequest& request, const BitTable& bitValue,
                   const BitTable& bytePairMask, PageRaster& raster);

// Reads the PIC file open on `channel` to its end command and draws it, then closes every
// channel, the file's among them: the printer takes channel 1 next. Esc ends the program.
void BuildRaster(Pc& pc, int channel, const GlyphTable& glyphs, PageRaster& raster, InterpreterState& state);

}  // namespace picpress
