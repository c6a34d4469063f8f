// The real picpress on a pseudo-terminal that the test holds itself: terminal types it refuses
// before touching the terminal, and the terminal going away under it, both as the end of its
// input and as the hang-up of a controlling terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "test_support.h"
#include "tmux_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

bool SameMode(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::equal(std::begin(a.c_cc), std::end(a.c_cc), std::begin(b.c_cc));
}

// picpress with its standard input and output on the slave side of a new pseudo-terminal of
// 80 x 25 and its standard error on a pipe. With `controlling` the terminal is the
// controlling terminal of a session of picpress's own (as a terminal window gives it);
// without, picpress only has it open (so its going away is seen only by reading).
class PtyPicpress {
 public:
  PtyPicpress(const TempDir& dir, const std::string& term, bool controlling) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    std::string slaveName = ::ptsname(master_);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ::ioctl(master_, TIOCSWINSZ, &size);
    slave_ = ::open(slaveName.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::tcgetattr(slave_, &before_);
    int err[2];
    if (::pipe2(err, O_CLOEXEC) != 0) return;
    std::string printer = (dir.path() / "printer.out").string();
    pid_ = ::fork();
    if (pid_ == 0) {
      if (controlling) ::setsid();
      int fd = ::open(slaveName.c_str(), O_RDWR | (controlling ? 0 : O_NOCTTY));
      if (fd < 0 || (controlling && ::ioctl(fd, TIOCSCTTY, 0) != 0)) ::_exit(126);
      ::dup2(fd, STDIN_FILENO);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      ::setenv("TERM", term.c_str(), 1);
      ::setenv("PICPRESS_LPT1", printer.c_str(), 1);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execl(PICPRESS_BINARY, PICPRESS_BINARY, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(err[1]);
    errors_ = err[0];
    ::fcntl(master_, F_SETFL, O_NONBLOCK);
    ::fcntl(errors_, F_SETFL, O_NONBLOCK);
  }
  ~PtyPicpress() {
    if (pid_ > 0 && !exited_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    CloseTerminal();
    if (slave_ >= 0) ::close(slave_);
    if (errors_ >= 0) ::close(errors_);
  }
  PtyPicpress(const PtyPicpress&) = delete;
  PtyPicpress& operator=(const PtyPicpress&) = delete;

  bool Started() const { return pid_ > 0; }
  // What picpress wrote to the terminal and to stderr so far.
  const std::string& Terminal() {
    Drain(master_, terminal_);
    return terminal_;
  }
  const std::string& Errors() {
    Drain(errors_, errorText_);
    return errorText_;
  }
  // The terminal's mode is what it was before picpress started.
  bool ModeKept() const {
    termios now{};
    return ::tcgetattr(slave_, &now) == 0 && SameMode(now, before_);
  }
  // Closes the terminal's master side, as a terminal window closes: the terminal hangs up.
  void CloseTerminal() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }
  // The wait status once picpress has ended; -1 when it still runs after the patience.
  int WaitForExit(std::chrono::milliseconds patience = kTmuxPatience) {
    int status = -1;
    bool ended = PollUntil(
        [&] {
          Terminal();  // a full terminal must not hold picpress up
          return ::waitpid(pid_, &status, WNOHANG) == pid_;
        },
        patience);
    exited_ = ended;
    return ended ? status : -1;
  }

 private:
  static void Drain(int fd, std::string& into) {
    char buffer[4096];
    ssize_t n;
    while (fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0)
      into.append(buffer, static_cast<size_t>(n));
  }

  int master_ = -1;
  int slave_ = -1;
  int errors_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  termios before_{};
  std::string terminal_;
  std::string errorText_;
};

// A terminal type that picpress cannot draw on is refused before anything reaches the
// terminal: one line on stderr, exit code 1, the terminal untouched.
TEST(PtyPicpress, RefusesATerminalItCannotDrawOn) {
  struct Refusal {
    std::string term;
    std::string message;
  };
  const Refusal cases[] = {
      {"dumb", "picpress: the terminal type \"dumb\" cannot place the cursor (no cup capability)\n"},
      {"no-such-terminal", "picpress: cannot use the terminal type \"no-such-terminal\"\n"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.term);
    TempDir dir;
    PtyPicpress run(dir, c.term, true);
    ASSERT_TRUE(run.Started());
    int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(run.Errors(), c.message);
    EXPECT_EQ(run.Terminal(), "");
    EXPECT_TRUE(run.ModeKept());
  }
}

// The terminal goes away while picpress waits at its first question: seen by a read that
// finds the end of the input, or by the hang-up signal of a controlling terminal, the run
// ends with 129 and nothing to say on stderr.
TEST(PtyPicpress, TheTerminalGoingAwayEndsTheRunWith129) {
  for (bool controlling : {false, true}) {
    SCOPED_TRACE(controlling ? "controlling terminal" : "terminal only open");
    TempDir dir;
    PtyPicpress run(dir, "xterm", controlling);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(PollUntil([&] { return run.Terminal().find("1)LaserJet :") != std::string::npos; }))
        << run.Terminal() << run.Errors();
    // Still running, waiting for a key.
    std::this_thread::sleep_for(50ms);
    ASSERT_EQ(run.WaitForExit(0ms), -1);
    run.CloseTerminal();
    int status = run.WaitForExit();
    ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status)
                                           ? "ended by signal " + std::to_string(WTERMSIG(status))
                                           : "still running");
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGHUP);
    EXPECT_EQ(run.Errors(), "");
  }
}

}  // namespace
}  // namespace picpress::test
