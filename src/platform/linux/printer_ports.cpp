#include "platform/linux/printer_ports.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/linux/cups_queue.h"
#include "platform/linux/network_printer.h"
#include "platform/linux/port_target.h"
#include "platform/linux/sigpipe_held_back.h"

extern char** environ;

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

// What a printer driver says when asked for the status: the byte, or why it could not say.
struct DriverAnswer {
  uint8_t status = kPrinterStatusNoDevice;
  int openError = 0;   // errno of a refused open
  int ioctlError = 0;  // errno of a refused LPGETSTATUS other than "no such request"
};

DriverAnswer AskPrinterDriver(const std::string& path) {
  DriverAnswer answer;
  // O_NONBLOCK lets the parallel-port driver open an offline printer just for the ioctl.
  int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    answer.openError = errno;
    return answer;
  }
  int status = 0;
  int rc = ::ioctl(fd, LPGETSTATUS, &status);
  int err = errno;
  ::close(fd);
  if (rc == 0) {
    answer.status = static_cast<uint8_t>(status & 0xFF);
  } else if (err == ENOTTY || err == EINVAL) {
    answer.status = kPrinterStatusReady;
  } else {
    answer.ioctlError = err;
  }
  return answer;
}

std::string KindOf(bool exists, const struct stat& st, bool mapped) {
  if (!exists) return mapped ? "file to be made" : "no device";
  if (S_ISCHR(st.st_mode)) {
    unsigned int mj = major(st.st_rdev);
    if (mj == LP_MAJOR) return "parallel-port printer";
    if (mj == USB_CHAR_MAJOR && minor(st.st_rdev) < 16) return "USB printer";
    return "character device";
  }
  if (S_ISFIFO(st.st_mode)) return "FIFO";
  if (S_ISREG(st.st_mode)) return "file";
  if (S_ISDIR(st.st_mode)) return "directory";
  if (S_ISSOCK(st.st_mode)) return "socket";
  return "special file";
}

std::string GroupName(gid_t gid) {
  struct group entry;
  struct group* found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr)
    return found->gr_name;
  return std::to_string(gid);
}

// A network printer or a CUPS queue: nothing on disk to look at, and no status lines; the
// check asks the printer or the scheduler.
PortCondition InspectRemote(PortCondition c, const PortTarget& target, bool tablePort,
                            const NetworkReach& reach) {
  c.remote = true;
  const PortTargetKind kind = target.kind == PortTargetKind::Malformed ? target.meant : target.kind;
  c.kind = kind == PortTargetKind::CupsQueue ? "CUPS queue" : "network printer";
  c.status = kPrinterStatusNoDevice;
  if (!tablePort) {
    c.state = PortState::NoPrinterPort;
    return c;
  }
  if (target.kind == PortTargetKind::Malformed) {
    c.state = PortState::BadSetting;
    c.reason = target.problem;
    return c;
  }
  const ReachCheck check = target.kind == PortTargetKind::CupsQueue
                               ? CheckCupsQueue(target.queue)
                               : CheckNetworkPrinter(target.host, target.port, reach);
  c.state = check.ready ? PortState::Ready : PortState::NotReady;
  c.status = check.ready ? kPrinterStatusReady : kPrinterStatusNoDevice;
  c.reason = check.reason;
  return c;
}

// What an opened descriptor is, from one fstat: a file to write is spared the calls that only
// other kinds need.
struct DescriptorKind {
  bool parallelPrinter = false;  // the parallel-port driver's device
  // Only a pipe or a socket raises SIGPIPE when its reader has gone; holding the signal back
  // costs four system calls a write, which a file or a device is spared.
  bool mayRaiseSigpipe = true;
  bool mayBeTerminal = true;  // a character device: whether it is a terminal is asked
};

DescriptorKind KindOf(int fd, bool lookForParallelPrinter) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return {};
  DescriptorKind kind;
  kind.mayBeTerminal = S_ISCHR(st.st_mode);
  kind.parallelPrinter = lookForParallelPrinter && kind.mayBeTerminal && major(st.st_rdev) == LP_MAJOR;
  kind.mayRaiseSigpipe = S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode);
  return kind;
}

class LinuxPrinterDevice : public WaitableDevice {
 public:
  LinuxPrinterDevice(int fd, std::string path, DescriptorKind kind)
      : fd_(fd),
        path_(std::move(path)),
        parallelPrinter_(kind.parallelPrinter),
        mayBeTerminal_(kind.mayBeTerminal),
        mayRaiseSigpipe_(kind.mayRaiseSigpipe) {}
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
    if (!mayBeTerminal_ || !::isatty(fd_)) return true;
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
    std::optional<SigpipeHeldBack> held;
    if (mayRaiseSigpipe_) held.emplace();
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
  bool mayBeTerminal_;
  bool mayRaiseSigpipe_;
  bool raw_ = false;
  struct termios saved_ {};
  bool abortSet_ = false;
  bool savedAbort_ = false;
  bool heldBack_ = false;       // the last offer left bytes behind
  int pollContradictions_ = 0;  // refused writes in a row that poll called writable
};

}  // namespace

LinuxPrinterPorts::LinuxPrinterPorts(std::map<char, std::string> mapping, NetworkReach reach)
    : mapping_(std::move(mapping)), reach_(std::move(reach)) {}

LinuxPrinterPorts LinuxPrinterPorts::FromEnvironment() {
  // One walk over the environment instead of a getenv for each of the 94 port characters;
  // like getenv, the first setting of a name counts.
  constexpr std::string_view kPrefix = "PICPRESS_LPT";
  std::map<char, std::string> mapping;
  std::array<bool, 128> seen{};
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view setting(*entry);
    if (setting.size() < kPrefix.size() + 2 || setting.compare(0, kPrefix.size(), kPrefix) != 0) continue;
    const char c = setting[kPrefix.size()];
    if (c < 33 || c >= 127 || setting[kPrefix.size() + 1] != '=' || seen[static_cast<unsigned char>(c)])
      continue;
    seen[static_cast<unsigned char>(c)] = true;
    const std::string_view value = setting.substr(kPrefix.size() + 2);
    if (!value.empty()) mapping[c] = std::string(value);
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
  for (int n = 1; n <= kTablePorts; ++n)
    if (base == kPortBases[n - 1]) return Inspect(static_cast<char>('0' + n)).status;
  return kPrinterStatusNoDevice;
}

PortCondition LinuxPrinterPorts::Inspect(char port) const {
  PortCondition c;
  c.port = port;
  c.path = PathFor(std::string("LPT") + port);
  c.mapped = Mapped(port);
  if (c.mapped) {
    const PortTarget target = ParsePortTarget(c.path);
    if (target.kind != PortTargetKind::Path)
      return InspectRemote(c, target, port >= '1' && port <= '0' + kTablePorts, reach_);
  }
  struct stat st {};
  const bool exists = !c.path.empty() && ::stat(c.path.c_str(), &st) == 0;
  const int statError = errno;
  c.kind = KindOf(exists, st, c.mapped);
  c.status = kPrinterStatusNoDevice;
  if (port < '1' || port > '0' + kTablePorts) {
    c.state = PortState::NoPrinterPort;
    return c;
  }
  if (!Present(port, c.path)) {
    c.state = PortState::NotFound;
    c.reason = exists ? std::strerror(EISDIR) : std::strerror(statError);
    return c;
  }
  c.state = PortState::Ready;
  c.status = kPrinterStatusReady;
  if (!exists) {
    // A file still to be made: the check passes; the first print makes it if it may.
    if (::access(ParentDirectory(c.path).c_str(), W_OK) != 0)
      c.note = "cannot be made: " + std::string(std::strerror(errno));
    return c;
  }
  if (!HasPrinterStatus(st)) {
    if (::access(c.path.c_str(), W_OK) != 0)
      c.note = "cannot be written: " + std::string(std::strerror(errno));
    return c;
  }
  const DriverAnswer answer = AskPrinterDriver(c.path);
  c.status = answer.status;
  if (answer.openError == EACCES || answer.openError == EPERM) {
    c.state = PortState::PermissionDenied;
    c.reason = std::strerror(answer.openError);
    c.group = GroupName(st.st_gid);
  } else if ((answer.status & kPrinterNoError) == 0) {
    c.state = PortState::NotReady;
    const int err = answer.openError != 0 ? answer.openError : answer.ioctlError;
    if (err != 0) c.reason = std::strerror(err);
  }
  return c;
}

std::vector<char> LinuxPrinterPorts::ListedPorts() const {
  std::vector<char> ports;
  for (int n = 1; n <= kTablePorts; ++n) ports.push_back(static_cast<char>('0' + n));
  for (const auto& [port, path] : mapping_)
    if (port < '1' || port > '0' + kTablePorts) ports.push_back(port);
  std::sort(ports.begin(), ports.end());
  return ports;
}

namespace {

// Opens a path for a printer's bytes with `flags` added to the usual ones.
std::unique_ptr<OutputDevice> OpenDevicePath(const std::string& path, int flags, OsError& error) {
  // Never wait at the open: a FIFO without a reader is refused at once with ENXIO.
  flags |= O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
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
  // The descriptor stays non-blocking: a printer that holds bytes back is waited for with the
  // keyboard, never inside a write.
  auto device = std::make_unique<LinuxPrinterDevice>(fd, path, KindOf(fd, true));
  device->ReportPrinterStates();
  if (!device->MakeRawIfTerminal(error)) return nullptr;
  return device;
}

}  // namespace

std::unique_ptr<OutputDevice> OpenOutputPath(const std::string& path, PathOpening opening, OsError& error) {
  return OpenDevicePath(path, O_CREAT | (opening == PathOpening::Append ? O_APPEND : O_TRUNC), error);
}

std::unique_ptr<OutputDevice> OutputOnDescriptor(int fd, const std::string& name, OsError& error) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = {errno, Reason(name, errno)};
    return nullptr;
  }
  // The copy shares the descriptor's flags with whoever else holds it (a shell's terminal or
  // pipe), so it is left blocking: its offers take every byte, waiting in the write.
  auto device = std::make_unique<LinuxPrinterDevice>(copy, name, KindOf(copy, false));
  if (!device->MakeRawIfTerminal(error)) return nullptr;
  return device;
}

std::unique_ptr<OutputDevice> LinuxPrinterPorts::Open(const std::string& portName, OsError& error) const {
  std::string path = PathFor(portName);
  if (path.empty()) {
    error = {ENODEV, portName + " names no printer port (PICPRESS_" + portName + " can map it to a path)"};
    return nullptr;
  }
  const bool mapped = Mapped(portName[3]);
  if (mapped) {
    const PortTarget target = ParsePortTarget(path);
    switch (target.kind) {
      case PortTargetKind::NetworkPrinter:
        return OpenNetworkPrinter(target.host, target.port, reach_, error);
      case PortTargetKind::CupsQueue:
        return OpenCupsQueue(target.queue, error, cupsJob_);
      case PortTargetKind::Malformed:
        error = {EINVAL, path + ": " + target.problem};
        return nullptr;
      case PortTargetKind::Path:
        break;
    }
  }
  return OpenDevicePath(path, O_APPEND | (mapped ? O_CREAT : 0), error);
}

PrinterReadiness ReadinessOf(const OutputDevice& device) {
  if (const auto* ours = dynamic_cast<const WaitableDevice*>(&device)) return ours->Readiness();
  return {};
}

}  // namespace picpress
