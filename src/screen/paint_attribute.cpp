/*
 * Writes only the second byte of each cell in the rectangle, where the attribute lies.
 */
#include "screen/paint_attribute.h"

#include "screen/video_access.h"

namespace picpress {

void PaintAttribute(Pc& pc, int top, int left, int bottom, int right, uint8_t attribute) {
  // Row 2, column 3 gives 160 + 4 = 164.
  const int corner = (top - 1) * kRowBytes + (left - 1) * 2;
  VideoTarget target = VideoTargetByCrtPort(pc);
  const int rows = bottom - top + 1;
  const int columns = right - left + 1;
  for (int r = 0; r < rows; ++r) {
    const int rowStart = corner + r * kRowBytes;
    for (int c = 0; c < columns; ++c)
      PutByte(pc, target, static_cast<uint16_t>(rowStart + c * 2 + 1), attribute);
  }
}

}  // namespace picpress
