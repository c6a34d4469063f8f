#pragma once
// The printer devices of the Linux ports, and how a host waits for one to take bytes again.
#include "platform/pc/clock.h"
#include "platform/pc/host.h"

namespace picpress {

// How often a device is offered bytes again when its driver cannot say when it takes them.
constexpr Milliseconds kPrinterLookAgain{50};

// How to wait for a device that LinuxPrinterPorts opened to take bytes again: poll(2)
// `descriptor` for POLLOUT, or, when it is -1, offer again after `lookAgain`.
struct PrinterReadiness {
  int descriptor = -1;
  Milliseconds lookAgain = kPrinterLookAgain;
};

// A device that can say how to wait for it: every device the Linux ports open is one.
class WaitableDevice : public OutputDevice {
 public:
  virtual PrinterReadiness Readiness() const = 0;
};

}  // namespace picpress
