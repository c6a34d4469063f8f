#pragma once
// The system's monotonic clock (CLOCK_MONOTONIC): unaffected by changes of the wall time.
#include "platform/pc/clock.h"

namespace picpress {

class SteadyClock : public Clock {
 public:
  Milliseconds Now() const override;
};

}  // namespace picpress
