#pragma once
// The system's exact arithmetic: Nearest (half to even, range checked) and checked 16-bit
// integer operations. Every out-of-range result is fatal error 6. They run for every dot, so
// the common case is inline and the fatal report is out of line.
#include <cfloat>
#include <cstdint>

namespace picpress {

// The single-precision trick of Nearest needs float sums formed in single precision.
static_assert(FLT_EVAL_METHOD == 0, "float arithmetic must be done in single precision");

// Fatal error 6.
[[noreturn]] void ReportOverflow();

// Rounds to the nearest integer, halves to the even neighbour, with no range test, for
// |v| <= 2^22: for a loop that tests the result's range itself. Adding and taking away
// 1.5 x 2^23 leaves the sum in the binade where single precision holds only integers, so the
// addition itself rounds v, half to even (the default rounding, never changed), and the
// subtraction is exact.
inline int RoundHalfEven(float v) {
  constexpr float kShift = 12582912.0f;  // 1.5 x 2^23
  return static_cast<int>((v + kShift) - kShift);
}
// The same into `result`; false (and `result` untouched) when the value rounds outside
// -32768..32767 or is NaN. -32768.5 rounds to -32768; 32767.5 rounds to 32768, out of range.
inline bool NearestFits(float v, int16_t& result) {
  if (!(v >= -32768.5f && v < 32767.5f)) return false;
  result = static_cast<int16_t>(RoundHalfEven(v));
  return true;
}
// The same, and outside the range it is fatal error 6.
inline int16_t Nearest(float v) {
  int16_t result;
  if (!NearestFits(v, result)) ReportOverflow();
  return result;
}
// The same in double precision, with 1.5 x 2^52.
inline bool NearestFits(double v, int16_t& result) {
  if (!(v >= -32768.5 && v < 32767.5)) return false;
  constexpr double kShift = 6755399441055744.0;
  result = static_cast<int16_t>((v + kShift) - kShift);
  return true;
}
inline int16_t Nearest(double v) {
  int16_t result;
  if (!NearestFits(v, result)) ReportOverflow();
  return result;
}

// Checks that v fits a 16-bit signed integer (fatal error 6 otherwise).
inline int16_t Checked16(long long v) {
  if (v < -32768 || v > 32767) ReportOverflow();
  return static_cast<int16_t>(v);
}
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
