#pragma once
// The wait for a printer device that the Linux hosts share: one poll on the device and on the
// host's own descriptors (its signal pipe, its terminal) until the device takes bytes again,
// the deadline comes, or, in a wait without a deadline, the next key look has news.
#include <poll.h>

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "platform/linux/waitable_device.h"
#include "platform/pc/clock.h"
#include "platform/pc/host.h"

namespace picpress {

// What a host watches beside the device.
struct PrinterWaitWatch {
  // Polled beside the device; an entry with descriptor -1 is left out.
  std::vector<pollfd> descriptors;
  // Asked before every look: true when the next key look has news for the program (a key, an
  // ending signal), which ends a wait without a deadline. Null: never.
  std::function<bool()> news;
  // How long a poll in a wait without a deadline may sleep for the host's own sake (a lone Esc
  // that becomes a key); nothing for no limit. Null: no limit.
  std::function<std::optional<Milliseconds>()> within;
  // Takes what woke a poll among `descriptors`, their revents filled. Null: nothing to take.
  std::function<void(std::span<const pollfd>)> woke;
};

PrinterWait WaitForPrinterDevice(const Clock& clock, const PrinterReadiness& readiness,
                                 std::optional<Milliseconds> deadline, const PrinterWaitWatch& watch);

}  // namespace picpress
