#pragma once
// Signals while picpress holds the terminal: the ending signals and resizes wake the host,
// which redraws, or ends the run so that the terminal is given back in order. A run that does
// not come back to the keyboard within the grace period of an ending signal, or a second
// ending signal, is ended by the handler, which gives the terminal back itself (see
// platform/linux/end_signals.h). Interrupted calls are restarted: curses does not expect EINTR.
#include <termios.h>

#include "platform/linux/end_signals.h"
#include "platform/pc/clock.h"

namespace picpress {

// How long the run has after an ending signal to come back to the keyboard and end in order.
constexpr Milliseconds kEndSignalGrace{2000};

class TerminalSignals : public EndSignals {
 public:
  // `saved` is the terminal mode to give back on an exit in the handler.
  explicit TerminalSignals(const termios& saved, Milliseconds grace = kEndSignalGrace)
      : EndSignals({.restartCalls = true, .noteResizes = true, .grace = grace, .terminal = saved}) {}
};

}  // namespace picpress
