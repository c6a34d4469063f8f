#include "platform/batch/destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/path_device.h"
#include "platform/linux/port_listing.h"
#include "platform/linux/port_target.h"

namespace picpress {
namespace {

// One chart's share of a device that stays open for the whole command.
class ChartShare : public OutputDevice {
 public:
  explicit ChartShare(OutputDevice& whole) : whole_(whole) {}
  int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
    return whole_.Offer(bytes, n, error);
  }
  bool Close(OsError&) override { return true; }
  PrinterReadiness Readiness() const override { return whole_.Readiness(); }

 private:
  OutputDevice& whole_;
};

// A file or standard output: one device for every chart.
class HeldDestination : public Destination {
 public:
  HeldDestination(std::unique_ptr<OutputDevice> device, std::string name, bool slow)
      : device_(std::move(device)), name_(std::move(name)), slow_(slow) {}
  std::string Name() const override { return name_; }
  bool Slow() const override { return slow_; }
  std::unique_ptr<OutputDevice> OpenForChart(OsError& error) override {
    if (!device_) {
      error = {EBADF, name_ + ": already closed"};
      return nullptr;
    }
    return std::make_unique<ChartShare>(*device_);
  }
  bool Finish(OsError& error) override {
    if (!device_) return true;
    std::unique_ptr<OutputDevice> device = std::move(device_);
    return device->Close(error);
  }

 private:
  std::unique_ptr<OutputDevice> device_;
  std::string name_;
  bool slow_;
};

// Bytes to a regular file go as fast as the disk takes them; anything else may be a printer
// or a program that reads at its own pace.
bool SlowPath(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
}

int ErrnoOf(PortState state) {
  switch (state) {
    case PortState::NotFound:
      return ENOENT;
    case PortState::PermissionDenied:
      return EACCES;
    default:
      return ENODEV;
  }
}

// How a port destination was named: --port N, or --output naming the printer itself.
enum class PortNaming { Port, Printer };

// The port check's findings as the command reports them: a port with its name and mapping, a
// printer named on the command line by what was given.
std::string CheckReport(PortCondition condition, PortNaming naming) {
  if (naming == PortNaming::Port) return PortLine(condition);
  condition.mapped = false;
  return DescribePort(condition);
}

class PortDestination : public Destination {
 public:
  PortDestination(const LinuxPrinterPorts& ports, char port, PortNaming naming)
      : ports_(ports), port_(port), naming_(naming) {}
  std::string Name() const override {
    const std::string path = ports_.PathFor(PortName());
    return naming_ == PortNaming::Printer ? path : PortName() + " (" + path + ")";
  }
  bool Slow() const override { return SlowPath(ports_.PathFor(PortName())); }
  // The port check before every chart, as the dialogue makes it; no prompt: a port that does
  // not pass refuses the chart with the reason.
  std::unique_ptr<OutputDevice> OpenForChart(OsError& error) override {
    const PortCondition condition = ports_.Inspect(port_);
    if (condition.state != PortState::Ready) {
      error = {ErrnoOf(condition.state), CheckReport(condition, naming_)};
      return nullptr;
    }
    return ports_.Open(PortName(), error);
  }
  bool Finish(OsError&) override { return true; }
  bool StartJob(const std::string& title, int copies) override {
    if (ParsePortTarget(ports_.PathFor(PortName())).kind != PortTargetKind::CupsQueue) return false;
    ports_.SetCupsJob({title, copies});
    return true;
  }

 private:
  std::string PortName() const { return std::string("LPT") + port_; }
  LinuxPrinterPorts ports_;
  char port_;
  PortNaming naming_;
};

std::unique_ptr<Destination> CheckedPortDestination(const LinuxPrinterPorts& ports, char port,
                                                    PortNaming naming, OsError& error) {
  const PortCondition condition = ports.Inspect(port);
  if (condition.state != PortState::Ready) {
    error = {ErrnoOf(condition.state), CheckReport(condition, naming)};
    return nullptr;
  }
  return std::make_unique<PortDestination>(ports, port, naming);
}

}  // namespace

std::unique_ptr<Destination> OpenFileDestination(const std::string& path, bool append, OsError& error) {
  std::unique_ptr<OutputDevice> device =
      OpenOutputPath(path, append ? PathOpening::Append : PathOpening::Truncate, error);
  if (!device) return nullptr;
  return std::make_unique<HeldDestination>(std::move(device), path, SlowPath(path));
}

std::unique_ptr<Destination> OpenStandardOutputDestination(OsError& error) {
  const std::string name = "standard output";
  std::unique_ptr<OutputDevice> device = OutputOnDescriptor(STDOUT_FILENO, name, error);
  if (!device) return nullptr;
  struct stat st;
  const bool slow = ::fstat(STDOUT_FILENO, &st) != 0 || !S_ISREG(st.st_mode);
  return std::make_unique<HeldDestination>(std::move(device), name, slow);
}

std::unique_ptr<Destination> OpenPortDestination(const LinuxPrinterPorts& ports, char port, OsError& error) {
  return CheckedPortDestination(ports, port, PortNaming::Port, error);
}

bool NamesPrinter(const std::string& output) {
  return ParsePortTarget(output).kind != PortTargetKind::Path;
}

std::unique_ptr<Destination> OpenPrinterDestination(const std::string& setting, OsError& error,
                                                    const NetworkReach& reach) {
  // The printer is reached as a port mapped to it is, so the check and the reports are the same.
  return CheckedPortDestination(LinuxPrinterPorts({{'1', setting}}, reach), '1', PortNaming::Printer, error);
}

}  // namespace picpress
