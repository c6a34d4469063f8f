#include "platform/pc/numbers.h"

#include <cmath>

#include "platform/pc/program_end.h"

namespace picpress {

int16_t Nearest(double v) {
  if (!(v >= -32768.5 && v <= 32767.5)) FatalError(kOverflow);
  // nearbyint follows the default rounding mode, round-to-nearest-even.
  double r = std::nearbyint(v);
  if (r < -32768.0 || r > 32767.0) FatalError(kOverflow);
  return static_cast<int16_t>(r);
}

int16_t Checked16(long long v) {
  if (v < -32768 || v > 32767) FatalError(kOverflow);
  return static_cast<int16_t>(v);
}

}  // namespace picpress
