#pragma once
// The batch host: picpress print without a terminal. No keys (a look finds none; a wait for
// one is a fault of the program, reported, never a hang), the screen not shown, files and
// directories through Linux, and every printer port opened on the command's destination.
#include <memory>
#include <string_view>

#include "platform/batch/batch_signals.h"
#include "platform/batch/destination.h"
#include "platform/pc/host.h"

namespace picpress {

// Standard error as the host and the command's reports share it: a report begins on a line of
// its own even when a progress line or the pass's line of dots is still open.
struct MessageStream {
  int fd = 2;
  bool open = false;  // the last text written did not end its line
  void Write(std::string_view text);
  // Ends an open line first, then writes `line` and its line end.
  void WriteLine(std::string_view line);
};

struct BatchHostSettings {
  bool echoConsole = false;   // -v: the console's text (the pass's own lines)
  bool showProgress = false;  // a line with the bytes sent to a slow destination, rewritten as they go
};

// A chart's input whose reads end the run (128 + n) when one was cut short by ending signal n.
std::unique_ptr<InputFile> EndingOnSignal(std::unique_ptr<InputFile> file, const BatchSignals& signals);

// `destination`, `messages` and `signals` (null for none) outlive the host.
std::unique_ptr<Host> MakeBatchHost(Destination& destination, MessageStream& messages,
                                    const BatchSignals* signals, BatchHostSettings settings);

}  // namespace picpress
