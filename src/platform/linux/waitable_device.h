#pragma once
// How a host waits for a printer device of the Linux ports to take bytes again.
#include <algorithm>
#include <optional>

#include "platform/pc/clock.h"
#include "platform/pc/host.h"

namespace picpress {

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

}  // namespace picpress
