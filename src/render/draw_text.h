#pragma once
// DrawText: a string in the built-in 5 x 9 font at any size, horizontal or turned a quarter
// turn, with neighbouring glyph dots joined by strokes. Text dots are clipped to the raster.
#include <cstdint>
#include <string_view>

#include "render/glyph_table.h"
#include "render/page_raster.h"

namespace picpress {

// (x, y) anchors the first character cell; s is the glyph step in dots. Vertical text reads
// toward larger y with the glyph tops toward smaller x.
void DrawText(PageRaster& raster, const GlyphTable& glyphs, std::string_view text, int16_t x, int16_t y,
              float s, bool vertical);

}  // namespace picpress
