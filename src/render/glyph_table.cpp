#include "render/glyph_table.h"

namespace picpress {

// The font data arrives with the text drawing.
void FillGlyphTable(GlyphTable& table) { table = GlyphTable{}; }

}  // namespace picpress
