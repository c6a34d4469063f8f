#include "platform/linux/printer_ports.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/linux/cups_queue.h"
#include "platform/linux/network_printer.h"
#include "platform/linux/port_target.h"
#include "platform/linux/sigpipe_held_back.h"

namespace picpress {
namespace {

constexpr uint16_t kPortBases[] = {0x378, 0x278, 0x3BC, 0x2BC};
constexpr int kTablePorts = 4;

std::string Reason(const std::string& path, int err) {
  return path + ": " + std::strerror(err);
}

std::string ParentDirectory(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The parallel-port printer driver and the USB printer class driver answer LPGETSTATUS;
// other devices are left alone (opening a serial line just to ask could drop its DTR).
bool HasPrinterStatus(const struct stat& st) {
  if (!S_ISCHR(st.st_mode)) return false;
  unsigned int mj = major(st.st_rdev);
  return mj == LP_MAJOR || (mj == USB_CHAR_MAJOR && minor(st.st_rdev) < 16);
}

uint8_t PrinterDriverStatus(const std::string& path) {
  // O_NONBLOCK lets the parallel-port driver open an offline printer just for the ioctl.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return kPrinterStatusNoDevice;
  int status = 0;
  int rc = ::ioctl(fd, LPGETSTATUS, &status);
  int err = errno;
  ::close(fd);
  if (rc == 0) return static_cast<uint8_t>(status & 0xFF);
  return err == ENOTTY || err == EINVAL ? kPrinterStatusReady : kPrinterStatusNoDevice;
}

class LinuxPrinterDevice : public WaitableDevice {
 public:
  LinuxPrinterDevice(int fd, std::string path, bool parallelPrinter)
      : fd_(fd), path_(std::move(path)), parallelPrinter_(parallelPrinter) {}
  ~LinuxPrinterDevice() override {
    if (fd_ < 0) return;
    if (raw_) ::tcsetattr(fd_, TCSANOW, &saved_);
    RestoreDriverFlags();
    ::close(fd_);
  }
  LinuxPrinterDevice(const LinuxPrinterDevice&) = delete;
  LinuxPrinterDevice& operator=(const LinuxPrinterDevice&) = delete;

  // A terminal device would translate line ends and act on control bytes: make it raw.
  bool MakeRawIfTerminal(OsError& error) {
    if (!::isatty(fd_)) return true;
    if (::tcgetattr(fd_, &saved_) != 0) {
      error = {errno, Reason(path_, errno)};
      return false;
    }
    struct termios raw = saved_;
    ::cfmakeraw(&raw);
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0) {
      error = {errno, Reason(path_, errno)};
      return false;
    }
    raw_ = true;
    return true;
  }

  // The parallel-port driver, told to retry, sleeps ten seconds inside a write for every look
  // at a printer that is offline or out of paper: told to give up, it reports the state at once
  // and the wait is ours. The driver's flags belong to the device, so they are put back.
  void ReportPrinterStates() {
    if (!parallelPrinter_) return;
    int flags = 0;
    if (::ioctl(fd_, LPGETFLAGS, &flags) != 0) return;
    savedAbort_ = (flags & LP_ABORT) != 0;
    abortSet_ = ::ioctl(fd_, LPABORT, 1) == 0;
  }

  int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
    if (fd_ < 0) {
      error = {EBADF, Reason(path_, EBADF)};
      return -1;
    }
    SigpipeHeldBack held;
    size_t taken = 0;
    while (taken < n) {
      ssize_t w = ::write(fd_, bytes + taken, n - taken);
      if (w > 0) {
        taken += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        NoteWhatPollSays();
        break;
      }
      // How the parallel-port driver says "offline" and "out of paper": bytes held back.
      if (w < 0 && parallelPrinter_ && (errno == EIO || errno == ENOSPC)) break;
      int err = w < 0 ? errno : EIO;
      error = {err, err == EPIPE ? path_ + ": the program reading it has gone (" + std::strerror(err) + ")"
                                 : Reason(path_, err)};
      return -1;
    }
    heldBack_ = taken < n;
    return static_cast<int64_t>(taken);
  }

  bool Close(OsError& error) override {
    int fd = fd_;
    if (fd < 0) return true;
    bool ok = true;
    if (raw_) {
      // Drain first, so the raw bytes are out before the line's own settings come back; a line
      // that still held bytes back is not waited for.
      if (heldBack_) ::tcflush(fd, TCOFLUSH);
      if (::tcsetattr(fd, heldBack_ ? TCSANOW : TCSADRAIN, &saved_) != 0) {
        error = {errno, Reason(path_, errno)};
        ok = false;
      }
    }
    RestoreDriverFlags();
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR && ok) {
      error = {errno, Reason(path_, errno)};
      ok = false;
    }
    return ok;
  }

  PrinterReadiness Readiness() const override {
    // The parallel-port driver cannot say when the printer takes bytes again (poll always
    // reports it ready), nor can a driver whose poll contradicts its writes.
    if (parallelPrinter_ || pollContradictions_ >= 2) return {-1, kPrinterLookAgain};
    return {fd_, kPrinterLookAgain};
  }

 private:
  // A write just took nothing: a poll that calls the device writable now is not to be trusted
  // (waiting on it would spin). Twice in a row settles it for as long as the device is open.
  void NoteWhatPollSays() {
    if (pollContradictions_ >= 2) return;
    struct pollfd p {
      fd_, POLLOUT, 0
    };
    bool writable = ::poll(&p, 1, 0) == 1 && (p.revents & POLLOUT) != 0;
    pollContradictions_ = writable ? pollContradictions_ + 1 : 0;
  }

  void RestoreDriverFlags() {
    if (abortSet_) ::ioctl(fd_, LPABORT, savedAbort_ ? 1 : 0);
    abortSet_ = false;
  }

  int fd_;
  std::string path_;
  bool parallelPrinter_;
  bool raw_ = false;
  struct termios saved_ {};
  bool abortSet_ = false;
  bool savedAbort_ = false;
  bool heldBack_ = false;       // the last offer left bytes behind
  int pollContradictions_ = 0;  // refused writes in a row that poll called writable
};

}  // namespace

LinuxPrinterPorts::LinuxPrinterPorts(std::map<char, std::string> mapping) : mapping_(std::move(mapping)) {}

LinuxPrinterPorts LinuxPrinterPorts::FromEnvironment() {
  std::map<char, std::string> mapping;
  for (int c = 33; c < 127; ++c) {
    std::string var = "PICPRESS_LPT" + std::string(1, static_cast<char>(c));
    const char* value = std::getenv(var.c_str());
    if (value && *value) mapping[static_cast<char>(c)] = value;
  }
  return LinuxPrinterPorts(std::move(mapping));
}

std::string LinuxPrinterPorts::PathFor(const std::string& portName) const {
  if (portName.size() != 4 || portName.compare(0, 3, "LPT") != 0) return {};
  char n = portName[3];
  auto it = mapping_.find(n);
  if (it != mapping_.end()) return it->second;
  if (n >= '1' && n <= '9') return "/dev/lp" + std::to_string(n - '1');
  return {};
}

bool LinuxPrinterPorts::Present(char port, const std::string& path) const {
  if (path.empty()) return false;
  if (Mapped(port)) {
    // A network printer or a queue is there when it is named well: the status says whether it
    // answers.
    const PortTarget target = ParsePortTarget(path);
    if (target.kind == PortTargetKind::Malformed) return false;
    if (target.kind != PortTargetKind::Path) return true;
  }
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) return !S_ISDIR(st.st_mode);
  if (!Mapped(port)) return false;
  return ::stat(ParentDirectory(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void LinuxPrinterPorts::FillPortTable(Machine& machine) const {
  for (int n = 1; n <= kTablePorts; ++n) {
    char port = static_cast<char>('0' + n);
    bool present = Present(port, PathFor(std::string("LPT") + port));
    machine.SetBiosWord(static_cast<uint16_t>(kBiosParallelTable + 2 * (n - 1)),
                        present ? kPortBases[n - 1] : 0);
  }
}

uint8_t LinuxPrinterPorts::ReadStatus(uint16_t base) const {
  for (int n = 1; n <= kTablePorts; ++n) {
    if (base != kPortBases[n - 1]) continue;
    char port = static_cast<char>('0' + n);
    std::string path = PathFor(std::string("LPT") + port);
    if (!Present(port, path)) return kPrinterStatusNoDevice;
    if (Mapped(port)) {
      const PortTarget target = ParsePortTarget(path);
      if (target.kind == PortTargetKind::NetworkPrinter)
        return CheckNetworkPrinter(target.host, target.port).ready ? kPrinterStatusReady
                                                                   : kPrinterStatusNoDevice;
      if (target.kind == PortTargetKind::CupsQueue)
        return CheckCupsQueue(target.queue).ready ? kPrinterStatusReady : kPrinterStatusNoDevice;
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return kPrinterStatusReady;  // a file still to be made
    if (HasPrinterStatus(st)) return PrinterDriverStatus(path);
    return kPrinterStatusReady;
  }
  return kPrinterStatusNoDevice;
}

std::unique_ptr<OutputDevice> LinuxPrinterPorts::Open(const std::string& portName, OsError& error) const {
  std::string path = PathFor(portName);
  if (path.empty()) {
    error = {ENODEV, portName + " names no printer port (PICPRESS_" + portName + " can map it to a path)"};
    return nullptr;
  }
  bool mapped = Mapped(portName[3]);
  if (mapped) {
    const PortTarget target = ParsePortTarget(path);
    switch (target.kind) {
      case PortTargetKind::NetworkPrinter:
        return OpenNetworkPrinter(target.host, target.port, error);
      case PortTargetKind::CupsQueue:
        return OpenCupsQueue(target.queue, error);
      case PortTargetKind::Malformed:
        error = {EINVAL, path + ": " + target.problem};
        return nullptr;
      case PortTargetKind::Path:
        break;
    }
  }
  // Never wait at the open: a FIFO without a reader is refused at once with ENXIO.
  int flags = O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (mapped ? O_CREAT : 0);
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    int err = errno;
    struct stat st;
    bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    error = {err, err == ENXIO && fifo
                      ? path + ": no program is reading the FIFO (" + std::strerror(err) + ")"
                      : Reason(path, err)};
    return nullptr;
  }
  struct stat st;
  bool parallelPrinter = ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) == LP_MAJOR;
  // The descriptor stays non-blocking: a printer that holds bytes back is waited for with the
  // keyboard, never inside a write.
  auto device = std::make_unique<LinuxPrinterDevice>(fd, path, parallelPrinter);
  device->ReportPrinterStates();
  if (!device->MakeRawIfTerminal(error)) return nullptr;
  return device;
}

PrinterReadiness ReadinessOf(const OutputDevice& device) {
  if (const auto* ours = dynamic_cast<const WaitableDevice*>(&device)) return ours->Readiness();
  return {};
}

}  // namespace picpress
