#include "screen/paint_attribute.h"

#include "screen/video_access.h"

namespace picpress {
namespace {

int LowByte(int16_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

}  // namespace

void PaintAttribute(Pc& pc, const int16_t& top, const int16_t& left, const int16_t& bottom,
                    const int16_t& right, const int16_t& attribute) {
  uint16_t corner = static_cast<uint16_t>((LowByte(top) - 1) * kRowBytes + (left - 1) * 2);
  VideoTarget target = VideoTargetByCrtPort(pc);
  const int rows = LowByte(bottom) - LowByte(top) + 1;
  const int columns = LowByte(right) - LowByte(left) + 1;
  const uint8_t value = static_cast<uint8_t>(LowByte(attribute));
  for (int r = 0; r < rows; ++r) {
    uint16_t rowStart = static_cast<uint16_t>(corner + r * kRowBytes);
    for (int c = 0; c < columns; ++c) PutByte(pc, target, static_cast<uint16_t>(rowStart + c * 2 + 1), value);
  }
}

}  // namespace picpress
