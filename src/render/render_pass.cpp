#include "render/render_pass.h"

#include "platform/channels.h"

namespace picpress {

// Placeholders until the page raster and the interpreter are built: the pass reads nothing.
void PrepareRaster(Pc&, const RasterRequest&, BitTable&, BitTable&, PageRaster&) {}

void BuildRaster(Pc& pc, int channel, const std::string&, const GlyphTable&, PageRaster&, InterpreterState&) {
  CloseChannel(pc, channel);
}

}  // namespace picpress
