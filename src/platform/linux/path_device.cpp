#include "platform/linux/path_device.h"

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
#include <cstring>
#include <optional>

#include "platform/linux/errno_error.h"
#include "platform/linux/sigpipe_held_back.h"

namespace picpress {
namespace {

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

class LinuxPrinterDevice : public OutputDevice {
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
      error = ErrnoError(errno, path_);
      return false;
    }
    struct termios raw = saved_;
    ::cfmakeraw(&raw);
    if (::tcsetattr(fd_, TCSANOW, &raw) != 0) {
      error = ErrnoError(errno, path_);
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
      error = ErrnoError(EBADF, path_);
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
      error = err == EPIPE
                  ? OsError{err, path_ + ": the program reading it has gone (" + std::strerror(err) + ")"}
                  : ErrnoError(err, path_);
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
        error = ErrnoError(errno, path_);
        ok = false;
      }
    }
    RestoreDriverFlags();
    fd_ = -1;
    if (::close(fd) != 0 && errno != EINTR && ok) {
      error = ErrnoError(errno, path_);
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

// Opens a path for a printer's bytes with `flags` added to the usual ones.
std::unique_ptr<OutputDevice> OpenDevicePath(const std::string& path, int flags, OsError& error) {
  // Never wait at the open: a FIFO without a reader is refused at once with ENXIO.
  flags |= O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    int err = errno;
    struct stat st;
    bool fifo = ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    error = err == ENXIO && fifo
                ? OsError{err, path + ": no program is reading the FIFO (" + std::strerror(err) + ")"}
                : ErrnoError(err, path);
    return nullptr;
  }
  // The descriptor stays non-blocking: a printer that holds bytes back is waited for with the
  // keyboard, never inside a write.
  auto device = std::make_unique<LinuxPrinterDevice>(fd, path, KindOf(fd, true));
  device->ReportPrinterStates();
  if (!device->MakeRawIfTerminal(error)) return nullptr;
  return device;
}

int FlagsFor(PathOpening opening) {
  switch (opening) {
    case PathOpening::Append:
      return O_CREAT | O_APPEND;
    case PathOpening::Truncate:
      return O_CREAT | O_TRUNC;
    case PathOpening::AppendToExisting:
      break;
  }
  return O_APPEND;
}

}  // namespace

std::unique_ptr<OutputDevice> OpenOutputPath(const std::string& path, PathOpening opening, OsError& error) {
  return OpenDevicePath(path, FlagsFor(opening), error);
}

std::unique_ptr<OutputDevice> OutputOnDescriptor(int fd, const std::string& name, OsError& error) {
  int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    error = ErrnoError(errno, name);
    return nullptr;
  }
  // The copy shares the descriptor's flags with whoever else holds it (a shell's terminal or
  // pipe), so it is left blocking: its offers take every byte, waiting in the write.
  auto device = std::make_unique<LinuxPrinterDevice>(copy, name, KindOf(copy, false));
  if (!device->MakeRawIfTerminal(error)) return nullptr;
  return device;
}

}  // namespace picpress
