#pragma once
// Builds Lotus PIC chart files command by command: the fixed header, the drawing and text
// commands with big-endian signed 16-bit coordinates, and the end command.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace picpress::tools {

// A point in PIC units: x 0..3200, y 0..2311, (0, 0) at the lower left.
struct PicPoint {
  int16_t x = 0;
  int16_t y = 0;
};

// The file being built. Starts with the header; PicFinish appends the end command.
struct PicWriter {
  std::string bytes;
};

// The 17 bytes every PIC file begins with.
std::string PicHeader();
PicWriter NewPicWriter();

void PicMove(PicWriter& pic, PicPoint to);  // 0xA0
void PicDraw(PicWriter& pic, PicPoint to);  // 0xA2
// 0x30: closed polyline through every point and back to the first. At least one point, at
// most 256.
void PicPolyline(PicWriter& pic, const std::vector<PicPoint>& points);
// 0xD0: the same operands as 0x30 (count byte, then the points).
void PicPolygon(PicWriter& pic, const std::vector<PicPoint>& points);
// 0xA8: a text anchored at the current point, placed by its placement code.
void PicText(PicWriter& pic, uint8_t placement, std::string_view text);
// 0xAC: the text size; the y operand is carried but not used by readers.
void PicTextSize(PicWriter& pic, int16_t x, int16_t y);
// 0xA7 with its operand byte, and the one-byte pen and colour commands 0xB0..0xB5.
void PicA7(PicWriter& pic, uint8_t value);
void PicPen(PicWriter& pic, uint8_t code);
// Appends the end command 0x60 and returns the finished file.
std::string PicFinish(PicWriter pic);

}  // namespace picpress::tools
