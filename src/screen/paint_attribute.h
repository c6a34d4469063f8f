#pragma once
// Recolours a rectangle of text-screen cells; the characters stay.
#include <cstdint>

#include "platform/pc/pc.h"

namespace picpress {

// Rows 1..25 and columns 1..80, bottom >= top and right >= left; the attribute is one byte.
// The low byte of each argument counts (of the left column the whole word, for the corner).
void PaintAttribute(Pc& pc, const int16_t& top, const int16_t& left, const int16_t& bottom,
                    const int16_t& right, const int16_t& attribute);

}  // namespace picpress
