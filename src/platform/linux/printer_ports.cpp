#include "platform/linux/printer_ports.h"

#include <fcntl.h>
#include <grp.h>
#include <linux/lp.h>
#include <linux/major.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace picpress {
namespace {

constexpr uint16_t kPortBases[] = {0x378, 0x278, 0x3BC, 0x2BC};
constexpr int kTablePorts = 4;
constexpr uint8_t kStatusNoError = 0x08;  // the error line, 1 when the printer reports no error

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

// Keeps SIGPIPE from ending the program while bytes go to a FIFO whose reader may have
// gone: the write then fails with EPIPE, and the signal it raised is taken back here.
class SigpipeHeldBack {
 public:
  SigpipeHeldBack() {
    sigemptyset(&pipe_);
    sigaddset(&pipe_, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_, &previous_);
    sigset_t pending;
    sigpending(&pending);
    alreadyPending_ = sigismember(&pending, SIGPIPE) == 1;
  }
  ~SigpipeHeldBack() {
    if (!alreadyPending_) {
      sigset_t pending;
      sigpending(&pending);
      if (sigismember(&pending, SIGPIPE) == 1) {
        struct timespec zero {};
        while (sigtimedwait(&pipe_, nullptr, &zero) < 0 && errno == EINTR) {
        }
      }
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }
  SigpipeHeldBack(const SigpipeHeldBack&) = delete;
  SigpipeHeldBack& operator=(const SigpipeHeldBack&) = delete;

 private:
  sigset_t pipe_;
  sigset_t previous_;
  bool alreadyPending_ = false;
};

class LinuxPrinterDevice : public OutputDevice {
 public:
  LinuxPrinterDevice(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  ~LinuxPrinterDevice() override {
    if (fd_ < 0) return;
    if (raw_) ::tcsetattr(fd_, TCSANOW, &saved_);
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

  bool Write(const uint8_t* bytes, size_t n, OsError& error) override {
    if (fd_ < 0) {
      error = {EBADF, Reason(path_, EBADF)};
      return false;
    }
    SigpipeHeldBack held;
    while (n > 0) {
      ssize_t w = ::write(fd_, bytes, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        struct pollfd p {
          fd_, POLLOUT, 0
        };
        ::poll(&p, 1, -1);
        continue;
      }
      if (w <= 0) {
        int err = w < 0 ? errno : EIO;
        error = {err, err == EPIPE ? path_ + ": the program reading it has gone (" + std::strerror(err) + ")"
                                   : Reason(path_, err)};
        return false;
      }
      bytes += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }

  bool Close(OsError& error) override {
    int fd = fd_;
    fd_ = -1;
    if (fd < 0) return true;
    bool ok = true;
    // Drain first, so the raw bytes are out before the line's own settings come back.
    if (raw_ && ::tcsetattr(fd, TCSADRAIN, &saved_) != 0) {
      error = {errno, Reason(path_, errno)};
      ok = false;
    }
    if (::close(fd) != 0 && errno != EINTR && ok) {
      error = {errno, Reason(path_, errno)};
      ok = false;
    }
    return ok;
  }

 private:
  int fd_;
  std::string path_;
  bool raw_ = false;
  struct termios saved_ {};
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
  } else if ((answer.status & kStatusNoError) == 0) {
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
  auto device = std::make_unique<LinuxPrinterDevice>(fd, path);
  // The bytes themselves are written blocking, as a printer takes them.
  int fl = ::fcntl(fd, F_GETFL);
  if (fl < 0 || ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
    error = {errno, Reason(path, errno)};
    return nullptr;
  }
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
  auto device = std::make_unique<LinuxPrinterDevice>(copy, name);
  if (!device->MakeRawIfTerminal(error)) return nullptr;
  return device;
}

std::unique_ptr<OutputDevice> LinuxPrinterPorts::Open(const std::string& portName, OsError& error) const {
  std::string path = PathFor(portName);
  if (path.empty()) {
    error = {ENODEV, portName + " names no printer port (PICPRESS_" + portName + " can map it to a path)"};
    return nullptr;
  }
  return OpenDevicePath(path, O_APPEND | (Mapped(portName[3]) ? O_CREAT : 0), error);
}

}  // namespace picpress
