#pragma once
// A clock that stands still until the test moves it.
#include "platform/pc/clock.h"

namespace picpress {

class ManualClock : public Clock {
 public:
  Milliseconds Now() const override { return now_; }
  void Set(Milliseconds now) { now_ = now; }
  void Advance(Milliseconds by) { now_ += by; }

 private:
  Milliseconds now_{0};
};

}  // namespace picpress
