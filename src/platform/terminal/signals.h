#pragma once
// Signals while picpress holds the terminal. A resize (SIGWINCH) and the ending signals
// (SIGTERM, SIGHUP, SIGINT) are noted and wake the host through a pipe; the host redraws, or
// ends the run so that the terminal is given back in order. When the run does not come
// back to the keyboard within a grace period of an ending signal (a printer write that
// blocks in the kernel, which nothing the program does can cut short), or a second ending
// signal comes, the handler gives the terminal back itself (the saved terminal mode and the
// bytes that leave full-screen mode) and exits with 128 + signal. The grace period is timed
// by a kernel timer on the monotonic clock, armed from the handler.
// An exception that escapes the program gives the terminal back the same way before the
// usual report.
#include <termios.h>

#include <string>

#include "platform/pc/clock.h"

namespace picpress {

// How long the run has after an ending signal to come back to the keyboard and end in order.
constexpr Milliseconds kEndSignalGrace{2000};

struct SignalNews {
  bool resized = false;
  int endSignal = 0;  // the first ending signal, 0 when none came
};

// One at a time: signal dispositions belong to the whole process.
class TerminalSignals {
 public:
  // Catches the signals; `saved` is the terminal mode to give back on an emergency exit.
  explicit TerminalSignals(const termios& saved, Milliseconds grace = kEndSignalGrace);
  ~TerminalSignals();  // the old dispositions back, the grace timer gone
  TerminalSignals(const TerminalSignals&) = delete;
  TerminalSignals& operator=(const TerminalSignals&) = delete;

  // What an emergency exit writes to the terminal before it restores the mode.
  void SetLeaveSequence(const std::string& bytes);
  // Readable when there is news.
  int WakeDescriptor() const;
  // The news since the last look; an ending signal stays news.
  SignalNews Take();
};

}  // namespace picpress
