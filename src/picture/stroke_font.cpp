#include "picture/stroke_font.h"

#include <algorithm>

namespace picpress {
namespace {

struct Step {
  int du;
  int dv;
};
constexpr Step kSteps[] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};

std::vector<GlyphSegment> StrokesOf(const GlyphShape& shape) {
  // joined[s][gx][gy]: cell (gx, gy) has a stroke of step s.
  bool joined[4][12][12] = {};
  bool touched[12][12] = {};
  for (int k = 0; k < shape.strokeCount; ++k) {
    const GlyphStroke& st = shape.strokes[k];
    for (int s = 0; s < 4; ++s) {
      if (kSteps[s].du != st.du || kSteps[s].dv != st.dv) continue;
      joined[s][st.gx][st.gy] = true;
      touched[st.gx][st.gy] = true;
      touched[st.gx + st.du][st.gy + st.dv] = true;
    }
  }
  std::vector<GlyphSegment> segments;
  for (int s = 0; s < 4; ++s) {
    const Step d = kSteps[s];
    for (int gx = 1; gx <= 5; ++gx) {
      for (int gy = 1; gy <= 9; ++gy) {
        // A run starts where no stroke of the same step comes in.
        if (!joined[s][gx][gy]) continue;
        const int px = gx - d.du;
        const int py = gy - d.dv;
        if (px >= 0 && py >= 0 && px < 12 && py < 12 && joined[s][px][py]) continue;
        int ex = gx;
        int ey = gy;
        while (ex < 11 && ey >= 0 && ey < 11 && joined[s][ex][ey]) {
          ex += d.du;
          ey += d.dv;
        }
        segments.push_back({static_cast<int8_t>(gx), static_cast<int8_t>(gy), static_cast<int8_t>(ex),
                            static_cast<int8_t>(ey)});
      }
    }
  }
  for (int c = 0; c < shape.cellCount; ++c) {
    const int gx = shape.cells[c][0];
    const int gy = shape.cells[c][1];
    if (!touched[gx][gy])
      segments.push_back({static_cast<int8_t>(gx), static_cast<int8_t>(gy), static_cast<int8_t>(gx),
                          static_cast<int8_t>(gy)});
  }
  return segments;
}

}  // namespace

StrokeFont MakeStrokeFont(const GlyphTable& table) {
  StrokeFont font;
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) font.glyphs[code] = StrokesOf(table.shapes[code]);
  return font;
}

LabelFrame LabelFrameOf(double x, double y, uint8_t position, size_t length, double cellWidth,
                        double cellHeight) {
  // The point of the label's box that lies on (x, y), as fractions of its width and height.
  static constexpr double kOnThePoint[9][2] = {
      {0.5, 0.5},  // centred both ways
      {0.0, 0.5},  // centred vertically, extending to the right
      {0.5, 1.0},  // centred horizontally, below the point
      {1.0, 0.5},  // centred vertically, extending to the left
      {0.5, 0.0},  // centred horizontally, above the point
      {1.0, 0.0},  // lower right corner on the point
      {0.0, 0.0},  // lower left corner
      {1.0, 1.0},  // upper right corner
      {0.0, 1.0},  // upper left corner
  };
  static constexpr double kCos[4] = {1, 0, -1, 0};
  static constexpr double kSin[4] = {0, 1, 0, -1};
  const int place = (position & 0x0F) % 9;
  const int turn = (position >> 4) & 3;
  LabelFrame f;
  f.alongX = kCos[turn];
  f.alongY = kSin[turn];
  f.upX = -kSin[turn];
  f.upY = kCos[turn];
  const double u = kOnThePoint[place][0] * static_cast<double>(length) * cellWidth;
  const double v = kOnThePoint[place][1] * cellHeight;
  f.originX = x - u * f.alongX - v * f.upX;
  f.originY = y - u * f.alongY - v * f.upY;
  return f;
}

}  // namespace picpress
