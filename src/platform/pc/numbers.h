#pragma once
// The system's exact arithmetic: Nearest (half to even, range checked) and checked 16-bit
// integer operations. Every out-of-range result is fatal error 6.
#include <cstdint>

namespace picpress {

// Rounds to the nearest integer, halves to the even neighbour; outside -32768..32767 (or NaN)
// it is fatal error 6.
int16_t Nearest(double v);
inline int16_t Nearest(float v) {
  return Nearest(static_cast<double>(v));
}

// Checks that v fits a 16-bit signed integer (fatal error 6 otherwise).
int16_t Checked16(long long v);
inline int16_t Add16(int a, int b) {
  return Checked16(static_cast<long long>(a) + b);
}
inline int16_t Sub16(int a, int b) {
  return Checked16(static_cast<long long>(a) - b);
}
// Absolute value of a 16-bit integer: |-32768| overflows.
inline int16_t Abs16(int16_t a) {
  return Checked16(a < 0 ? -static_cast<long long>(a) : a);
}

}  // namespace picpress
