#include "platform/batch/batch_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace picpress {
namespace {

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// What the handler may touch; a handler has no context, so this one record is process-wide and
// lives while a BatchSignals does.
struct HandlerState {
  int wakeRead = -1;
  volatile sig_atomic_t wakeWrite = -1;  // -1 until a wait asks for the descriptor
  volatile sig_atomic_t endSignal = 0;
  struct sigaction oldEnd[3] = {};
  struct sigaction oldPipe = {};
};
HandlerState state;

void OnEndSignal(int signo) {
  if (state.endSignal != 0) ::_exit(128 + state.endSignal);
  int savedErrno = errno;
  state.endSignal = signo;
  char byte = 1;
  ssize_t ignored = ::write(state.wakeWrite, &byte, 1);
  (void)ignored;
  errno = savedErrno;
}

}  // namespace

BatchSignals::BatchSignals() {
  state.endSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking write comes back with EINTR, and the run looks again.
  action.sa_flags = 0;
  for (int i = 0; i < 3; ++i) ::sigaction(kEndSignals[i], &action, &state.oldEnd[i]);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  ::sigaction(SIGPIPE, &ignore, &state.oldPipe);
}

BatchSignals::~BatchSignals() {
  for (int i = 0; i < 3; ++i) ::sigaction(kEndSignals[i], &state.oldEnd[i], nullptr);
  ::sigaction(SIGPIPE, &state.oldPipe, nullptr);
  if (state.wakeRead >= 0) ::close(state.wakeRead);
  if (state.wakeWrite >= 0) ::close(state.wakeWrite);
  state.wakeWrite = -1;
  state.wakeRead = -1;
}

int BatchSignals::EndSignal() const {
  return state.endSignal;
}

int BatchSignals::WakeDescriptor() const {
  // Made at the first wait: a chart written to a file never waits, and is spared the pipe.
  if (state.wakeRead < 0) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    state.wakeRead = fds[0];
    state.wakeWrite = fds[1];
    // A signal that came before the handler could write to the pipe still wakes the wait.
    if (state.endSignal != 0) {
      char byte = 1;
      ssize_t ignored = ::write(fds[1], &byte, 1);
      (void)ignored;
    }
  }
  return state.wakeRead;
}

}  // namespace picpress
