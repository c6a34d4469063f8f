#include "platform/batch/destination.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux/port_listing.h"

namespace picpress {
namespace {

// One chart's share of a device that stays open for the whole command.
class ChartShare : public DeviceWrapper {
 public:
  explicit ChartShare(OutputDevice& whole) : whole_(whole) {}
  int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
    return whole_.Offer(bytes, n, error);
  }
  bool Close(OsError&) override { return true; }
  const OutputDevice& Inner() const override { return whole_; }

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

class PortDestination : public Destination {
 public:
  PortDestination(const LinuxPrinterPorts& ports, char port) : ports_(ports), port_(port) {}
  std::string Name() const override { return PortName() + " (" + ports_.PathFor(PortName()) + ")"; }
  bool Slow() const override { return SlowPath(ports_.PathFor(PortName())); }
  // The port check before every chart, as the dialogue makes it; no prompt: a port that does
  // not pass refuses the chart with the reason.
  std::unique_ptr<OutputDevice> OpenForChart(OsError& error) override {
    const PortCondition condition = ports_.Inspect(port_);
    if (condition.state != PortState::Ready) {
      error = {ErrnoOf(condition.state), DescribePort(condition)};
      return nullptr;
    }
    return ports_.Open(PortName(), error);
  }
  bool Finish(OsError&) override { return true; }

 private:
  std::string PortName() const { return std::string("LPT") + port_; }
  LinuxPrinterPorts ports_;
  char port_;
};

}  // namespace

const OutputDevice& UnderlyingDevice(const OutputDevice& device) {
  const OutputDevice* at = &device;
  while (const auto* wrapper = dynamic_cast<const DeviceWrapper*>(at)) at = &wrapper->Inner();
  return *at;
}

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
  const PortCondition condition = ports.Inspect(port);
  if (condition.state != PortState::Ready) {
    error = {ErrnoOf(condition.state), PortLine(condition)};
    return nullptr;
  }
  return std::make_unique<PortDestination>(ports, port);
}

}  // namespace picpress
