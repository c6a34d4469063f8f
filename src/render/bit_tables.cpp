/*
 * Fills two mask tables, one in plain bit order, the other alternating between the low and high
 * byte.
 */
#include "render/bit_tables.h"

namespace picpress {

void FillBitValue(BitTable& bitValue) {
  for (int i = 0; i <= 14; ++i) bitValue[i] = static_cast<uint16_t>(1u << i);
  bitValue[15] = 0x8000;
}

void FillBytePairMask(BitTable& bytePairMask) {
  // For m = 3, entry 6 is 0x0008 and entry 7 is 0x0800.
  for (int m = 0; m < 8; ++m) {
    bytePairMask[2 * m] = static_cast<uint16_t>(1u << m);
    bytePairMask[2 * m + 1] = static_cast<uint16_t>(0x100u << m);
  }
}

}  // namespace picpress
