#pragma once
// The two sixteen-entry tables of single-bit masks that place a dot within its word.
#include <array>
#include <cstdint>

namespace picpress {

using BitTable = std::array<uint16_t, 16>;

// BitValue(k) = 2^k; entry 15 is the word 0x8000.
void FillBitValue(BitTable& bitValue);
// 0x1, 0x100, 0x2, 0x200, ...: even index 2m is bit m of the low byte, odd 2m+1 of the high byte.
void FillBytePairMask(BitTable& bytePairMask);

}  // namespace picpress
