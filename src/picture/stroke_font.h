#pragma once
// picpress's own font as strokes: the glyph table's 5 x 9 cells joined as the printing pass
// joins them, each run of joined cells one straight stroke, a cell joined to none a dot. And
// where a label of the chart format lies: its cells, its placement on the point and its turn.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "render/glyph_table.h"

namespace picpress {

// A stroke from cell (gx0, gy0) to cell (gx1, gy1); a dot has both ends alike.
struct GlyphSegment {
  int8_t gx0;
  int8_t gy0;
  int8_t gx1;
  int8_t gy1;
};

struct StrokeFont {
  std::array<std::vector<GlyphSegment>, kLastGlyph + 1> glyphs;  // by code; 32 to 126 drawn
};

// Every glyph's strokes: runs of joined cells merged into one stroke each.
StrokeFont MakeStrokeFont(const GlyphTable& table);

// The character a byte is drawn as: codes outside 32 to 126 as the space.
inline int GlyphCodeOf(unsigned char byte) {
  return byte < kFirstGlyph || byte > kLastGlyph ? kFirstGlyph : byte;
}

// A label's own axes in chart units: a point (u along the text, v up the glyphs) of the label
// lies at origin + u * along + v * up.
struct LabelFrame {
  double originX;
  double originY;
  double alongX;
  double alongY;
  double upX;
  double upY;

  // The chart point (x, y) of the label's point (u, v).
  void At(double u, double v, double& x, double& y) const {
    x = originX + u * alongX + v * upX;
    y = originY + u * alongY + v * upY;
  }
};

// A label of `length` characters in cells of `cellWidth` x `cellHeight` chart units at (x, y):
// the position byte's low four bits, mod 9, place its box on the point; bits 4 and 5 turn the
// whole label counter-clockwise by that many quarter turns.
LabelFrame LabelFrameOf(double x, double y, uint8_t position, size_t length, double cellWidth,
                        double cellHeight);

// Where glyph cell (gx, gy) of the label's character `index` lies in the label, in chart units:
// the five columns at 1/6 to 5/6 of the cell's width, the nine rows (two below the baseline)
// spread over its height.
inline void CellPoint(size_t index, double gx, double gy, double cellWidth, double cellHeight, double& u,
                      double& v) {
  u = (static_cast<double>(index) + gx / 6.0) * cellWidth;
  v = (gy - 0.5) * cellHeight / 9.0;
}

// The height of the baseline in the cell (the foot of row 3), as a fraction of the cell.
constexpr double kBaselineInCell = 2.0 / 9.0;

}  // namespace picpress
