#pragma once
// Recolours a rectangle of text-screen cells; the characters stay.
#include <cstdint>

#include "platform/pc/pc.h"

namespace picpress {

// Rows 1..25 and columns 1..80, bottom >= top and right >= left.
void PaintAttribute(Pc& pc, int top, int left, int bottom, int right, uint8_t attribute);

}  // namespace picpress
