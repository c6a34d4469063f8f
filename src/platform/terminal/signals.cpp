/*
 * Turns signals into news for an ordinary poll loop: handlers set flags in one static record and
 * write a byte to a pipe, and Take drains the pipe and reports the flags. The first ending signal
 * also starts the grace timer; its expiry or a second ending signal restores the terminal and
 * exits from the handler. The constructor fills the record before installing handlers, and the
 * destructor removes them before closing the pipe.
 */
#include "platform/terminal/signals.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace picpress {
namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGHUP, SIGINT};

// What the handlers may touch. A handler cannot be given a context, so this is the one
// process-wide record the terminal host keeps; it lives while a TerminalSignals does.
struct HandlerState {
  int wakeRead = -1;
  int wakeWrite = -1;
  termios saved{};
  timer_t graceTimer{};
  bool haveGraceTimer = false;
  itimerspec grace{};         // one shot: no interval
  unsigned graceSeconds = 0;  // for alarm(2), should no timer be had
  // A fixed array, because a handler must not allocate or read a string that may be changing.
  char leave[256] = {};
  volatile sig_atomic_t leaveLength = 0;
  volatile sig_atomic_t endSignal = 0;
  volatile sig_atomic_t resized = 0;
  struct sigaction oldEnd[3] = {};
  struct sigaction oldWinch = {};
  struct sigaction oldAlarm = {};
  std::terminate_handler oldTerminate = nullptr;
};
HandlerState state;

// Only the pipe becoming readable matters, not the byte. A full pipe loses nothing, as it is
// readable already.
void Wake() {
  char byte = 1;
  ssize_t ignored = ::write(state.wakeWrite, &byte, 1);
  (void)ignored;
}

void LeaveTerminal() {
  if (state.leaveLength > 0) {
    ssize_t ignored = ::write(STDOUT_FILENO, state.leave, static_cast<size_t>(state.leaveLength));
    (void)ignored;
  }
  ::tcsetattr(STDIN_FILENO, TCSADRAIN, &state.saved);
}

// The code follows the shell's custom: SIGTERM, 15, gives 143. _exit runs no destructors or atexit
// functions, which a handler could not risk.
[[noreturn]] void EmergencyExit(int signo) {
  LeaveTerminal();
  ::_exit(128 + signo);
}

// An exception that nothing caught: the terminal back first, so that the report is readable.
[[noreturn]] void OnTerminate() {
  LeaveTerminal();
  if (state.oldTerminate != nullptr) state.oldTerminate();
  std::abort();
}

void OnEndSignal(int signo) {
  // The interrupted code may be about to read errno, which the calls below can change.
  int savedErrno = errno;
  // The first signal decides the code: SIGINT followed by SIGTERM exits with 130.
  if (state.endSignal != 0) EmergencyExit(state.endSignal);
  state.endSignal = signo;
  // Both calls are safe in a handler.
  if (state.haveGraceTimer)
    ::timer_settime(state.graceTimer, 0, &state.grace, nullptr);
  else
    ::alarm(state.graceSeconds);
  Wake();
  errno = savedErrno;
}

void OnAlarm(int) {
  EmergencyExit(state.endSignal != 0 ? state.endSignal : SIGALRM);
}

void OnResize(int) {
  int savedErrno = errno;
  state.resized = 1;
  Wake();
  errno = savedErrno;
}

void Catch(int signo, void (*handler)(int), struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Ending signals and the alarm are blocked while a handler runs, so two of them never work on
  // the record at once.
  for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = SA_RESTART;
  ::sigaction(signo, &action, old);
}

}  // namespace

TerminalSignals::TerminalSignals(const termios& saved, Milliseconds grace) {
  int fds[2];
  // Non-blocking at both ends: a handler never waits on a full pipe, and Take's loop stops at an
  // empty one.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) == 0) {
    state.wakeRead = fds[0];
    state.wakeWrite = fds[1];
  }
  state.saved = saved;
  state.leaveLength = 0;
  state.endSignal = 0;
  state.resized = 0;
  // At least 1 ms, because a zero time would disarm the timer instead of starting it.
  long long ms = grace.count() > 0 ? grace.count() : 1;
  state.grace = {};
  state.grace.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  state.grace.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  // alarm counts whole seconds, so the grace is rounded up: 1500 ms gives 2 here, and 1 s plus
  // 500,000,000 ns above.
  state.graceSeconds = static_cast<unsigned>((ms + 999) / 1000);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  state.haveGraceTimer = ::timer_create(CLOCK_MONOTONIC, &event, &state.graceTimer) == 0;
  for (int i = 0; i < 3; ++i) Catch(kEndSignals[i], OnEndSignal, &state.oldEnd[i]);
  Catch(SIGWINCH, OnResize, &state.oldWinch);
  Catch(SIGALRM, OnAlarm, &state.oldAlarm);
  state.oldTerminate = std::set_terminate(OnTerminate);
}

TerminalSignals::~TerminalSignals() {
  // Timer and alarm stop before SIGALRM gets its old disposition back, which by default would kill
  // the process.
  if (state.haveGraceTimer) ::timer_delete(state.graceTimer);
  state.haveGraceTimer = false;
  ::alarm(0);
  for (int i = 0; i < 3; ++i) ::sigaction(kEndSignals[i], &state.oldEnd[i], nullptr);
  ::sigaction(SIGWINCH, &state.oldWinch, nullptr);
  ::sigaction(SIGALRM, &state.oldAlarm, nullptr);
  std::set_terminate(state.oldTerminate);
  if (state.wakeRead >= 0) ::close(state.wakeRead);
  if (state.wakeWrite >= 0) ::close(state.wakeWrite);
  state.wakeRead = state.wakeWrite = -1;
}

void TerminalSignals::SetLeaveSequence(const std::string& bytes) {
  // The length is zero during the copy and set last, so a handler cutting in never writes a
  // half-copied sequence. Bytes past the array's size are dropped.
  state.leaveLength = 0;
  size_t n = bytes.size() < sizeof state.leave ? bytes.size() : sizeof state.leave;
  std::memcpy(state.leave, bytes.data(), n);
  state.leaveLength = static_cast<sig_atomic_t>(n);
}

int TerminalSignals::WakeDescriptor() const {
  return state.wakeRead;
}

SignalNews TerminalSignals::Take() {
  char buffer[64];
  // Drained before the flags are read: a signal arriving later leaves a new byte, and the next
  // poll wakes again.
  while (state.wakeRead >= 0 && ::read(state.wakeRead, buffer, sizeof buffer) > 0) {
  }
  SignalNews news;
  news.resized = state.resized != 0;
  state.resized = 0;
  // Not cleared, unlike the resize: each later Take reports it again, and OnEndSignal needs it to
  // recognise a second signal.
  news.endSignal = state.endSignal;
  return news;
}

}  // namespace picpress
