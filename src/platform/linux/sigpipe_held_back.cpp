/*
 * Blocks SIGPIPE for the calling thread while the guard lives, so the guard must end on the thread
 * that made it.
 */
#include "platform/linux/sigpipe_held_back.h"

#include <pthread.h>
#include <time.h>

#include <cerrno>

namespace picpress {

SigpipeHeldBack::SigpipeHeldBack() {
  sigemptyset(&pipe_);
  sigaddset(&pipe_, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
  sigset_t pending;
  sigpending(&pending);
  alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
}

SigpipeHeldBack::~SigpipeHeldBack() {
  if (!alreadyPending_) {
    sigset_t pending;
    sigpending(&pending);
    // Taken back while still blocked, since restoring the old mask first would deliver it; the
    // zero timeout keeps this from waiting.
    if (sigismember(&pending, SIGPIPE) == 1) {
      struct timespec zero {};
      while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
      }
    }
  }
  pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

}  // namespace picpress
