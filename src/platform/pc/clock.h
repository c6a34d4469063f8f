#pragma once
// The host's monotonic clock, for the rules that count time (how long a lone Esc waits, how
// often the screen is redrawn during a pass). A clock of its own rather than the system's,
// so that a test can set the time and step it on.
#include <chrono>

namespace picpress {

using Milliseconds = std::chrono::milliseconds;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since some fixed start; only differences mean anything. Never goes back.
  virtual Milliseconds Now() const = 0;
};

}  // namespace picpress
