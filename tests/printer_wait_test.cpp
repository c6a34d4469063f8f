// The wait for a printer device that the Linux hosts share: the device taking bytes, the
// deadline, and the host's news, which ends only a wait without a deadline.
#include "platform/linux/printer_wait.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "platform/linux/steady_clock.h"

namespace picpress {
namespace {

using namespace std::chrono_literals;

// A non-blocking pipe whose ends stay -1 when pipe2 fails, so the test's ASSERT_GE on the write
// end stops a case before it waits on a bad descriptor.
struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
      read = fds[0];
      write = fds[1];
    }
  }
  ~Pipe() {
    ::close(read);
    ::close(write);
  }
  // Nothing reads the other end, so the pipe stays full and poll does not report it writable. The
  // loop ends because O_NONBLOCK makes write fail on a full pipe; a blocking one would hang here.
  void Fill() {
    const std::string block(4096, 'x');
    while (::write(write, block.data(), block.size()) > 0) {
    }
  }
};

TEST(PrinterWait, EndsOnTheDeviceTheDeadlineOrTheHostsNews) {
  enum class Device { Writable, Full, NotPolled };
  struct Case {
    const char* what;
    Device device;
    bool news;                             // what the host has from the start
    std::optional<Milliseconds> deadline;  // from the start of the wait
    bool ownReadable;                      // the host's descriptor has something
    PrinterWait expected;
  } cases[] = {
      {"a device that takes bytes", Device::Writable, false, std::nullopt, false, PrinterWait::Ready},
      {"news without a deadline", Device::Full, true, std::nullopt, false, PrinterWait::Key},
      {"news does not cut a deadline short", Device::Full, true, 40ms, false, PrinterWait::Deadline},
      {"a device that takes none, to the deadline", Device::Full, false, 40ms, false, PrinterWait::Deadline},
      {"a device not polled is offered again", Device::NotPolled, false, std::nullopt, false,
       PrinterWait::Ready},
      {"the host's descriptor brings news", Device::Full, false, std::nullopt, true, PrinterWait::Key},
  };
  SteadyClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pipe device;
    Pipe own;
    ASSERT_GE(device.write, 0);
    ASSERT_GE(own.write, 0);
    if (c.device == Device::Full) device.Fill();
    // The byte is in the pipe before the wait starts, so the case needs no second thread.
    if (c.ownReadable) {
      ASSERT_EQ(::write(own.write, "!", 1), 1);
    }
    PrinterReadiness readiness;
    // With -1 there is no descriptor to poll, and only the lookAgain interval can bring the wait
    // to Ready.
    readiness.descriptor = c.device == Device::NotPolled ? -1 : device.write;
    readiness.lookAgain = 20ms;

    bool news = c.news;
    int wokenBy = 0;
    PrinterWaitWatch watch;
    watch.descriptors = {{own.read, POLLIN, 0}};
    watch.news = [&news] { return news; };
    watch.woke = [&](std::span<const pollfd> fds) {
      if ((fds[0].revents & POLLIN) == 0) return;
      ++wokenBy;
      char byte;
      // Taking the byte out keeps poll from reporting the same input again, and setting news is
      // what lets watch.news turn the wake-up into Key.
      if (::read(own.read, &byte, 1) == 1) news = true;
    };
    const Milliseconds start = clock.Now();
    // The table holds durations, but the wait takes a point on the clock: 40ms becomes start +
    // 40ms.
    const std::optional<Milliseconds> deadline =
        c.deadline ? std::optional<Milliseconds>(start + *c.deadline) : std::nullopt;
    EXPECT_EQ(WaitForPrinterDevice(clock, readiness, deadline, watch), c.expected);
    const Milliseconds waited = clock.Now() - start;
    // Only lower bounds are checked, since a busy machine may wake the wait late. In the case with
    // news from the start, this shows that the full 40ms passed.
    if (c.deadline) {
      EXPECT_GE(waited, *c.deadline);
    }
    if (c.device == Device::NotPolled) {
      EXPECT_GE(waited, readiness.lookAgain);
    }
    EXPECT_EQ(wokenBy, c.ownReadable ? 1 : 0);
  }
}

}  // namespace
}  // namespace picpress
