#pragma once
// Keeps SIGPIPE from ending the program while bytes go to a reader that may have gone (a FIFO,
// a scheduler's connection): the write then fails with EPIPE, and the signal it raised is taken
// back when the guard ends. A SIGPIPE that was pending before is left as it was. This is the one
// way picpress keeps the signal from ending it: neither host ignores it.
#include <signal.h>

namespace picpress {

class SigpipeHeldBack {
 public:
  SigpipeHeldBack();
  ~SigpipeHeldBack();
  SigpipeHeldBack(const SigpipeHeldBack&) = delete;
  SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool alreadyPending_ = false;
};

}  // namespace picpress
