// Signals while the terminal is held: news through the wake-up pipe, and the emergency exit
// that gives the terminal back when the run does not come round to it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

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

// Sleeps for `span` whatever signals come meanwhile.
void SleepThrough(std::chrono::nanoseconds span) {
  auto end = std::chrono::steady_clock::now() + span;
  while (std::chrono::steady_clock::now() < end) std::this_thread::sleep_until(end);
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

// A run that does not come back to the keyboard after an ending signal (here it sleeps, as a
// printer write that blocks would) is ended by the handler once the grace period is over,
// not before: the terminal given back, exit 128 + signal. Once with a grace the test gives, once
// with the program's own.
TEST(TerminalSignals, TheGracePeriodEndsARunThatDoesNotComeBack) {
  using std::chrono::milliseconds;
  EXPECT_EQ(kEndSignalGrace, std::chrono::seconds(2));
  struct Case {
    const char* what;
    std::optional<milliseconds> given;
    milliseconds least, below;
  } cases[] = {
      {"a grace given", milliseconds(300), milliseconds(300), kEndSignalGrace},  // not the program's own
      {"the program's own", std::nullopt, kEndSignalGrace, kEndSignalGrace + milliseconds(1500)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto start = std::chrono::steady_clock::now();
    auto [status, output] = InChild([&c] {
      std::optional<TerminalSignals> signals;
      if (c.given)
        signals.emplace(termios{}, *c.given);
      else
        signals.emplace(termios{});
      signals->SetLeaveSequence("<leave>");
      ::raise(SIGTERM);
      SleepThrough(milliseconds(100));
      std::fputs("still here", stdout);
      std::fflush(stdout);
      SleepThrough(std::chrono::seconds(10));
      return 0;  // not reached
    });
    auto elapsed = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
    EXPECT_EQ(output, "still here<leave>");
    EXPECT_GE(elapsed, c.least);
    EXPECT_LT(elapsed, c.below);
  }
}

// A run that ended in order after a signal is not ended again when its grace period runs out.
TEST(TerminalSignals, TheGraceTimerGoesWithTheSignals) {
  auto [status, output] = InChild([] {
    {
      TerminalSignals signals(termios{}, std::chrono::milliseconds(50));
      signals.SetLeaveSequence("<leave>");
      ::raise(SIGHUP);
      if (signals.Take().endSignal != SIGHUP) return 1;
    }
    SleepThrough(std::chrono::milliseconds(200));
    return 7;
  });
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 7);
  EXPECT_EQ(output, "");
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
