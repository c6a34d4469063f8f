#pragma once
// Where the bytes of `picpress print` go: a file, standard output, or a printer port. A file
// and standard output are opened once for the whole command (a file is truncated once, at the
// start); a port is opened anew for every chart, as the dialogue opens it, so what a port's
// mapping names (a device, a FIFO, a file, and whatever else the ports learn to reach) is
// reached the same way.
#include <memory>
#include <string>

#include "platform/linux/printer_ports.h"
#include "platform/pc/host.h"

namespace picpress {

class Destination {
 public:
  virtual ~Destination() = default;
  // What reports call it: "out.prn", "standard output", "LPT2 (/dev/lp1)".
  virtual std::string Name() const = 0;
  // True when the bytes may take their time (a printer, a FIFO, a pipe), so that the progress
  // of the bytes sent is worth showing.
  virtual bool Slow() const = 0;
  // The device for one chart's printing phase; closing it ends the chart, not the destination.
  // Null with `error` filled when the destination refuses the chart.
  virtual std::unique_ptr<OutputDevice> OpenForChart(OsError& error) = 0;
  // Names the next chart's job; true when the destination makes the copies itself (a CUPS
  // queue), false when each copy has to be sent.
  virtual bool StartJob(const std::string& /*title*/, int /*copies*/) { return false; }
  // Lets go of what the destination holds for the whole command. False with `error` filled
  // when the last bytes could not be delivered.
  virtual bool Finish(OsError& error) = 0;
};

// --output FILE: created, truncated unless `append`. Null with `error` filled when refused.
std::unique_ptr<Destination> OpenFileDestination(const std::string& path, bool append, OsError& error);
// --output -, or no destination named: standard output.
std::unique_ptr<Destination> OpenStandardOutputDestination(OsError& error);
// True when --output names a network printer (socket://HOST[:PORT]) or a CUPS queue
// (cups:QUEUE), or something that begins as one does but is not one.
bool NamesPrinter(const std::string& output);
// --output socket://HOST[:PORT] or cups:QUEUE: that printer, reached and checked as a port mapped
// to it is, before every chart, as `reach` says. Null with `error` filled when the check does not
// pass.
std::unique_ptr<Destination> OpenPrinterDestination(const std::string& setting, OsError& error,
                                                    const NetworkReach& reach = {});
// --port N: the port's device through its mapping, checked without a prompt before every
// chart. Null with `error` filled (naming the device and why) when the check does not pass.
std::unique_ptr<Destination> OpenPortDestination(const LinuxPrinterPorts& ports, char port, OsError& error);

}  // namespace picpress
