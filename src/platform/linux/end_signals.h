#pragma once
// The signals that end a run (SIGINT, SIGTERM, SIGHUP), as both hosts on Linux catch them. The
// first is noted and wakes the host through a pipe, so that the run ends at its next look at the
// keyboard, in order (a printer is never left by a signal in the middle of a buffer); a second
// one ends the process at once with 128 + the first one's number, for a write that blocks in
// the kernel, which nothing the program does can cut short.
// A host that holds the terminal also asks for
// - resizes (SIGWINCH) noted as news that wakes it,
// - a grace period after the first ending signal: a run that has not ended within it is ended
//   by the handler as by a second signal (timed by a kernel timer on the monotonic clock, armed
//   from the handler),
// - the terminal given back by every such exit (the saved terminal mode and the bytes that
//   leave full-screen mode), and by an exception that escapes the program, before its report.
// SIGPIPE is left alone: every write to what may raise it holds it back (sigpipe_held_back.h).
#include <termios.h>

#include <optional>
#include <string>

#include "platform/pc/clock.h"

namespace picpress {

struct SignalNews {
  bool resized = false;
  int endSignal = 0;  // the first ending signal, 0 when none came
};

struct EndSignalSettings {
  // A call a signal interrupts is restarted; otherwise it comes back with EINTR, and the run
  // looks at the news again.
  bool restartCalls = false;
  bool noteResizes = false;
  std::optional<Milliseconds> grace = std::nullopt;
  // The mode of standard input's terminal that an exit in the handler gives back.
  std::optional<termios> terminal = std::nullopt;
};

// One at a time: signal dispositions belong to the whole process.
class EndSignals {
 public:
  explicit EndSignals(const EndSignalSettings& settings);
  ~EndSignals();  // the old dispositions back, the grace timer and the pipe gone
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

  // What an exit in the handler writes to standard output before it gives the terminal back.
  void SetLeaveSequence(const std::string& bytes);
  // Readable while there is news. Made at the first call, so that a run that never waits is
  // spared the pipe; -1 when no pipe can be had (a wait then ends at its timeout).
  int WakeDescriptor() const;
  // The first ending signal since the start, 0 when none came.
  int EndSignal() const;
  // The news since the last look, the wake descriptor emptied; an ending signal stays news.
  SignalNews Take();
};

}  // namespace picpress
