#pragma once
// How often the terminal host brings the screen up to date while the program only looks at
// the keyboard: during a pass it looks thousands of times a second, and drawing at each look
// would cost more than the pass. A redraw is due once kRedrawInterval has gone by since the
// last one, and at once when the terminal has changed (a resize).
#include "platform/pc/clock.h"

namespace picpress {

constexpr Milliseconds kRedrawInterval{30};

class RedrawPace {
 public:
  explicit RedrawPace(const Clock& clock) : clock_(clock) {}

  // The screen was just brought up to date.
  void Drawn() {
    last_ = clock_.Now();
    urgent_ = false;
  }
  // What is on the terminal can no longer be trusted: draw at the next look.
  void Spoil() { urgent_ = true; }
  bool Due() const { return urgent_ || clock_.Now() - last_ >= kRedrawInterval; }

 private:
  const Clock& clock_;
  Milliseconds last_{};
  bool urgent_ = true;
};

}  // namespace picpress
