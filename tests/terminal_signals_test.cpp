// Signals while the terminal is held: news through the wake-up pipe, and the emergency exit
// that gives the terminal back when the run does not come round to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/signals.h"

namespace picpress {
namespace {

// Runs `body` in a child whose standard output is a pipe; the child's exit status and output.
template <typename Body>
std::pair<int, std::string> InChild(Body body) {
  int out[2];
  if (::pipe(out) != 0) return {-1, ""};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    // The runtime's own words on a deliberate terminate are not the test's output.
    int quiet = ::open("/dev/null", O_WRONLY);
    if (quiet >= 0) ::dup2(quiet, STDERR_FILENO);
    ::_exit(body());
  }
  ::close(out[1]);
  std::string text;
  char buffer[256];
  ssize_t n;
  while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  return {status, text};
}

bool Readable(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) == 1;
}

TEST(TerminalSignals, ResizeAndEndingSignalsAreNews) {
  auto [status, output] = InChild([] {
    termios mode{};
    TerminalSignals signals(mode);
    if (Readable(signals.WakeDescriptor())) return 10;
    ::raise(SIGWINCH);
    if (!Readable(signals.WakeDescriptor())) return 11;
    SignalNews news = signals.Take();
    if (!news.resized || news.endSignal != 0) return 12;
    if (Readable(signals.WakeDescriptor()) || signals.Take().resized) return 13;
    ::raise(SIGHUP);
    news = signals.Take();
    if (news.endSignal != SIGHUP) return 14;
    if (signals.Take().endSignal != SIGHUP) return 15;  // stays news until the run ends
    return 0;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(output, "");
}

TEST(TerminalSignals, ASecondEndingSignalRestoresAndExitsAtOnce) {
  auto [status, output] = InChild([] {
    termios mode{};
    TerminalSignals signals(mode);
    signals.SetLeaveSequence("<leave>");
    ::raise(SIGTERM);
    ::raise(SIGINT);
    return 0;  // not reached
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  EXPECT_EQ(output, "<leave>");
}

TEST(TerminalSignals, AnUncaughtExceptionLeavesTheTerminalFirst) {
  auto [status, output] = InChild([] {
    TerminalSignals signals(termios{});
    signals.SetLeaveSequence("<leave>");
    std::terminate();
    return 0;
  });
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT);
  EXPECT_EQ(output, "<leave>");
}

TEST(TerminalSignals, TheOldDispositionsComeBack) {
  auto [status, output] = InChild([] {
    { TerminalSignals signals(termios{}); }
    struct sigaction now {};
    ::sigaction(SIGTERM, nullptr, &now);
    return now.sa_handler == SIG_DFL ? 0 : 1;
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace picpress
