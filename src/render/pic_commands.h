#pragma once
// The command codes of a Lotus PIC chart: one list for the reader and every writer of charts.
#include <cstdint>

namespace picpress {

enum PicCommand : uint8_t {
  kPicMove = 0xA0,             // x, y: move, pen up
  kPicLine = 0xA2,             // x, y: a line from the current point
  kPicFilledPolygon = 0x30,    // n, then n + 1 points
  kPicOutlinedPolygon = 0xD0,  // n, then n + 1 points: filled and outlined
  kPicText = 0xA8,             // the position byte, then the text up to a zero byte
  kPicTextSize = 0xAC,         // width, height
  kPicFont = 0xA7,             // one byte
  kPicFirstColour = 0xB0,      // 0xB0 to 0xBF: colours 1 to 16
  kPicLastColour = 0xBF,
  kPicEnd = 0x60,
};

}  // namespace picpress
