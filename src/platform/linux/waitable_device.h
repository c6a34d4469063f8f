#pragma once
// The printer devices of the Linux ports, and how a host waits for one to take bytes again.
#include <poll.h>

#include <algorithm>
#include <optional>

#include "platform/pc/clock.h"
#include "platform/pc/host.h"

namespace picpress {

// How often a device is offered bytes again when its driver cannot say when it takes them.
constexpr Milliseconds kPrinterLookAgain{50};

// How to wait for a device that LinuxPrinterPorts opened to take bytes again: poll(2)
// `descriptor` for `events`, or, when it is -1, offer again after `lookAgain`. A device that
// also has something to read (a printer's status) wakes the wait with POLLIN.
struct PrinterReadiness {
  int descriptor = -1;
  Milliseconds lookAgain = kPrinterLookAgain;
  short events = POLLOUT;
};

// The clock's side of a wait for a device, which both hosts share: whether the deadline or the
// next offer has come, and how long a poll may sleep until one of them does.
class PrinterWaitTimes {
 public:
  PrinterWaitTimes(const PrinterReadiness& readiness, Milliseconds now, std::optional<Milliseconds> deadline)
      : readiness_(readiness), lookAgainAt_(now + readiness.lookAgain), deadline_(deadline) {}
  // Deadline once it has passed; Ready when the device is not polled and its offer is due.
  std::optional<PrinterWait> Over(Milliseconds now) const {
    if (deadline_ && now >= *deadline_) return PrinterWait::Deadline;
    if (readiness_.descriptor < 0 && now >= lookAgainAt_) return PrinterWait::Ready;
    return std::nullopt;
  }
  // poll(2)'s timeout until the deadline or the offer, and `within` when given; -1 for none.
  int PollTimeout(Milliseconds now, std::optional<Milliseconds> within = std::nullopt) const {
    Milliseconds timeout = Milliseconds::max();
    if (deadline_) timeout = *deadline_ - now;
    if (readiness_.descriptor < 0) timeout = std::min(timeout, lookAgainAt_ - now);
    if (within) timeout = std::min(timeout, *within);
    return timeout == Milliseconds::max() ? -1 : static_cast<int>(timeout.count());
  }

 private:
  PrinterReadiness readiness_;
  Milliseconds lookAgainAt_;
  std::optional<Milliseconds> deadline_;
};

// A device that can say how to wait for it: every device the Linux ports open is one.
class WaitableDevice : public OutputDevice {
 public:
  virtual PrinterReadiness Readiness() const = 0;
};

}  // namespace picpress
