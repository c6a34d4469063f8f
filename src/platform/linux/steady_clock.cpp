/*
 * Gives monotonic time in whole milliseconds; only differences between readings mean anything.
 */
#include "platform/linux/steady_clock.h"

namespace picpress {

Milliseconds SteadyClock::Now() const {
  return std::chrono::duration_cast<Milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

}  // namespace picpress
