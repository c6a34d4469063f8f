/*
 * Signal handlers note what came in one process-wide record, start the grace period and write a
 * byte to a pipe; the host picks the news up later through Take or EndSignal. The constructor
 * fills the record before it installs the handlers, and the destructor stops the timers before it
 * puts the old dispositions back. The exits that cannot wait for the host (a second ending signal,
 * the alarm, an uncaught exception) go through LeaveTerminal.
 */
#include "platform/linux/end_signals.h"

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

constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kEndSignalCount = 3;

// What the handlers may touch. A handler cannot be given a context, so this is the one
// process-wide record; it lives while an EndSignals does.
struct HandlerState {
  int wakeRead = -1;
  volatile sig_atomic_t wakeWrite = -1;  // -1 until the descriptor is asked for
  bool restoreTerminal = false;
  termios saved{};
  bool useGrace = false;
  timer_t graceTimer{};
  bool haveGraceTimer = false;
  itimerspec grace{};         // one shot: no interval
  unsigned graceSeconds = 0;  // for alarm(2), should no timer be had
  char leave[256] = {};
  volatile sig_atomic_t leaveLength = 0;
  volatile sig_atomic_t endSignal = 0;
  volatile sig_atomic_t resized = 0;
  bool caughtResize = false;
  bool setTerminate = false;
  struct sigaction oldEnd[kEndSignalCount] = {};
  struct sigaction oldWinch = {};
  struct sigaction oldAlarm = {};
  std::terminate_handler oldTerminate = nullptr;
};
HandlerState state;

// The pipe is non-blocking, so a full one drops the byte instead of holding up the handler; the
// bytes already in it wake the host just as well.
void Wake() {
  if (state.wakeWrite < 0) return;
  char byte = 1;
  ssize_t ignored = ::write(state.wakeWrite, &byte, 1);
  (void)ignored;
}

void LeaveTerminal() {
  if (state.leaveLength > 0) {
    ssize_t ignored = ::write(STDOUT_FILENO, state.leave, static_cast<size_t>(state.leaveLength));
    (void)ignored;
  }
  if (state.restoreTerminal) ::tcsetattr(STDIN_FILENO, TCSADRAIN, &state.saved);
}

// SIGINT, number 2, gives status 130. _exit skips destructors and atexit functions, which must not
// run inside a signal handler.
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
  if (state.endSignal != 0) EmergencyExit(state.endSignal);
  state.endSignal = signo;
  // Both calls are safe in a handler.
  if (state.haveGraceTimer)
    ::timer_settime(state.graceTimer, 0, &state.grace, nullptr);
  else if (state.useGrace)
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

void Catch(int signo, void (*handler)(int), int flags, struct sigaction* old) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The ending signals and the alarm are held back while a handler runs, so none of their handlers
  // interrupts another halfway; a second SIGINT is handled once the first handler has returned.
  for (int s : kEndSignals) sigaddset(&action.sa_mask, s);
  sigaddset(&action.sa_mask, SIGALRM);
  action.sa_flags = flags;
  ::sigaction(signo, &action, old);
}

void StartGrace(Milliseconds grace) {
  // A zero it_value would disarm the timer instead of firing it, so the shortest grace is 1 ms.
  // For 1500 ms the timer gets 1 s and 500,000,000 ns, while alarm's whole seconds round up to 2.
  long long ms = grace.count() > 0 ? grace.count() : 1;
  state.useGrace = true;
  state.grace = {};
  state.grace.it_value.tv_sec = static_cast<time_t>(ms / 1000);
  state.grace.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000;
  state.graceSeconds = static_cast<unsigned>((ms + 999) / 1000);
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = SIGALRM;
  state.haveGraceTimer = ::timer_create(CLOCK_MONOTONIC, &event, &state.graceTimer) == 0;
}

}  // namespace

EndSignals::EndSignals(const EndSignalSettings& settings) {
  state.leaveLength = 0;
  state.endSignal = 0;
  state.resized = 0;
  state.restoreTerminal = settings.terminal.has_value();
  if (settings.terminal) state.saved = *settings.terminal;
  state.useGrace = false;
  state.haveGraceTimer = false;
  if (settings.grace) StartGrace(*settings.grace);
  const int flags = settings.restartCalls ? SA_RESTART : 0;
  for (int i = 0; i < kEndSignalCount; ++i) Catch(kEndSignals[i], OnEndSignal, flags, &state.oldEnd[i]);
  state.caughtResize = settings.noteResizes;
  if (state.caughtResize) Catch(SIGWINCH, OnResize, flags, &state.oldWinch);
  if (state.useGrace) Catch(SIGALRM, OnAlarm, flags, &state.oldAlarm);
  state.setTerminate = state.restoreTerminal;
  if (state.setTerminate) state.oldTerminate = std::set_terminate(OnTerminate);
}

EndSignals::~EndSignals() {
  // The timer goes while OnAlarm is still installed: under SIGALRM's default disposition a late
  // expiry would kill the process.
  if (state.haveGraceTimer) ::timer_delete(state.graceTimer);
  state.haveGraceTimer = false;
  if (state.useGrace) ::alarm(0);
  for (int i = 0; i < kEndSignalCount; ++i) ::sigaction(kEndSignals[i], &state.oldEnd[i], nullptr);
  if (state.caughtResize) ::sigaction(SIGWINCH, &state.oldWinch, nullptr);
  if (state.useGrace) ::sigaction(SIGALRM, &state.oldAlarm, nullptr);
  state.useGrace = false;
  if (state.setTerminate) std::set_terminate(state.oldTerminate);
  if (state.wakeRead >= 0) ::close(state.wakeRead);
  if (state.wakeWrite >= 0) ::close(state.wakeWrite);
  state.wakeWrite = -1;
  state.wakeRead = -1;
}

void EndSignals::SetLeaveSequence(const std::string& bytes) {
  // Zero while the bytes change, so that a handler arriving midway writes no half-copied sequence.
  // Anything beyond 256 bytes is cut off.
  state.leaveLength = 0;
  size_t n = bytes.size() < sizeof state.leave ? bytes.size() : sizeof state.leave;
  std::memcpy(state.leave, bytes.data(), n);
  state.leaveLength = static_cast<sig_atomic_t>(n);
}

int EndSignals::WakeDescriptor() const {
  if (state.wakeRead < 0) {
    int fds[2] = {-1, -1};
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return -1;
    state.wakeRead = fds[0];
    state.wakeWrite = fds[1];
    // News that came before the handlers could write to the pipe still wakes a wait.
    if (state.endSignal != 0 || state.resized != 0) Wake();
  }
  return state.wakeRead;
}

int EndSignals::EndSignal() const {
  return state.endSignal;
}

SignalNews EndSignals::Take() {
  char buffer[64];
  // Emptied before the flags are read: the other way round, a signal between the two steps would
  // lose its byte and its news would wait for some later wake.
  while (state.wakeRead >= 0 && ::read(state.wakeRead, buffer, sizeof buffer) > 0) {
  }
  SignalNews news;
  news.resized = state.resized != 0;
  state.resized = 0;
  news.endSignal = state.endSignal;
  return news;
}

}  // namespace picpress
