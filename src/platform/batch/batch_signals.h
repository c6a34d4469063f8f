#pragma once
// Ending signals (SIGINT, SIGTERM, SIGHUP) while `picpress print` runs. The first is noted, so
// that the run ends at its next look at the keyboard as the dialogue's does (the printer is
// never left by a signal in the middle of a buffer); a second one ends the process at once,
// for a printer write that blocks in the kernel. SIGPIPE is ignored: a reader that goes away
// is an error of the write.
namespace picpress {

// One at a time: signal dispositions belong to the whole process.
class BatchSignals {
 public:
  BatchSignals();
  ~BatchSignals();  // the old dispositions back
  BatchSignals(const BatchSignals&) = delete;
  BatchSignals& operator=(const BatchSignals&) = delete;

  // The first ending signal since the start, 0 when none came.
  int EndSignal() const;
  // Readable once an ending signal came: for waits that should end on one. Made at the first
  // call (-1 when no pipe can be had: the wait then ends at its timeout).
  int WakeDescriptor() const;
};

}  // namespace picpress
