#include "platform/linux/network_printer.h"

#include <linux/sockios.h>
#include <netdb.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/linux/waitable_device.h"

namespace picpress {
namespace {

// The kernel holds at most this much (doubled) of what the printer has not read: what Esc cannot
// take back any more, so that a stopped page ends soon after Esc on the paper too.
constexpr int kSendBufferBytes = 64 * 1024;
// What a printer sends back (status, PJL answers) is read and dropped, so that it never piles up
// unread; an unread byte at the close would make the kernel reset the connection and drop the
// end of the stream. A printer that talks without end is read this much at a time.
constexpr size_t kDiscardLimit = 256 * 1024;
// How often the end of a stream is looked at when there is nothing to poll for.
constexpr Milliseconds kEndLookAgain{20};

std::string Label(const std::string& host, uint16_t port) {
  return "network printer " + NetworkPrinterName(host, port);
}

std::string Broken(const std::string& label, int err) {
  return label + ": the connection broke (" + std::string(std::strerror(err)) + ")";
}

// Reads and drops what the printer has sent, so that it never piles up unread. 0, or the error
// that broke the connection; `ended` is set once the printer has ended its side of the stream.
int DiscardWhatThePrinterSent(int fd, bool& ended) {
  char buffer[4096];
  size_t read = 0;
  while (read < kDiscardLimit && !ended) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n > 0) {
      read += static_cast<size_t>(n);
    } else if (n == 0) {
      ended = true;
    } else if (errno != EINTR) {
      return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : errno;
    }
  }
  return 0;
}

// The bytes the printer has not acknowledged yet, the end of the stream counting as one; -1 when
// the system cannot say.
int Unacknowledged(int fd) {
  int queued = 0;
  return ::ioctl(fd, SIOCOUTQ, &queued) == 0 ? queued : -1;
}

// Waits up to the deadline for a non-blocking connect to finish: 0 when it is made, else errno.
int FinishConnect(int fd, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= Milliseconds::zero()) return ETIMEDOUT;
    pollfd p{fd, POLLOUT, 0};
    int ready = ::poll(&p, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return errno;
    if (ready == 0) continue;  // the deadline is looked at again
    int err = 0;
    socklen_t size = sizeof err;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) return errno;
    return err;
  }
}

// A connected, non-blocking socket, or -1 with `error` filled (its reason without the printer's
// name). Every address of the name is tried in turn within the one bound.
int ConnectWithin(const std::string& host, uint16_t port, OsError& error) {
  const auto deadline = std::chrono::steady_clock::now() + kNetworkConnectBound;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int lookup = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (lookup != 0) {
    const int err = lookup == EAI_SYSTEM ? errno : EHOSTUNREACH;
    error = {err, lookup == EAI_SYSTEM ? std::strerror(err) : ::gai_strerror(lookup)};
    return -1;
  }
  int lastError = ETIMEDOUT;
  int connected = -1;
  for (addrinfo* a = found; a != nullptr && connected < 0; a = a->ai_next) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (fd < 0) {
      lastError = errno;
      continue;
    }
    ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
    int err = 0;
    if (::connect(fd, a->ai_addr, a->ai_addrlen) != 0) {
      err = errno;
      if (err == EINPROGRESS || err == EINTR) err = FinishConnect(fd, deadline);
    }
    if (err == 0) {
      connected = fd;
    } else {
      lastError = err;
      ::close(fd);
    }
  }
  ::freeaddrinfo(found);
  if (connected < 0) {
    const std::string seconds = std::to_string(kNetworkConnectBound.count() / 1000);
    error = {lastError, lastError == ETIMEDOUT
                            ? "no connection within " + seconds + " s (" + std::strerror(lastError) + ")"
                            : std::string(std::strerror(lastError))};
  }
  return connected;
}

class NetworkPrinterDevice : public WaitableDevice {
 public:
  NetworkPrinterDevice(int fd, std::string label, Milliseconds endBound)
      : fd_(fd), label_(std::move(label)), endBound_(endBound) {}
  ~NetworkPrinterDevice() override {
    if (fd_ >= 0) ::close(fd_);
  }
  NetworkPrinterDevice(const NetworkPrinterDevice&) = delete;
  NetworkPrinterDevice& operator=(const NetworkPrinterDevice&) = delete;

  int64_t Offer(const uint8_t* bytes, size_t n, OsError& error) override {
    if (fd_ < 0) {
      error = {EBADF, label_ + ": " + std::strerror(EBADF)};
      return -1;
    }
    if (const int err = DiscardWhatThePrinterSent(fd_, printerEnded_)) {
      error = {err, Broken(label_, err)};
      return -1;
    }
    size_t taken = 0;
    while (taken < n) {
      ssize_t w = ::send(fd_, bytes + taken, n - taken, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (w > 0) {
        taken += static_cast<size_t>(w);
        continue;
      }
      if (w < 0 && errno == EINTR) continue;
      if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      const int err = w < 0 ? errno : EIO;
      error = {err, Broken(label_, err)};
      return -1;
    }
    return static_cast<int64_t>(taken);
  }

  // The stream has arrived once the printer has acknowledged every byte and the end, and has
  // closed its side in turn: a printer closes only after it has read up to the end. A reset
  // means bytes were lost; so does a printer that takes nothing more for endBound_.
  StreamEnd EndStream(OsError& error) override {
    if (fd_ < 0) {
      error = {EBADF, label_ + ": " + std::strerror(EBADF)};
      return StreamEnd::Failed;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!shut_) {
      shut_ = true;
      if (::shutdown(fd_, SHUT_WR) != 0) return Fail(errno, error);
      lastProgress_ = now;
      unacknowledged_ = Unacknowledged(fd_);
    }
    if (const int err = DiscardWhatThePrinterSent(fd_, printerEnded_)) return Fail(err, error);
    int err = 0;
    socklen_t size = sizeof err;
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
    if (err != 0) return Fail(err, error);
    const int left = Unacknowledged(fd_);
    if (printerEnded_ && left <= 0) return StreamEnd::Ended;
    if (left < unacknowledged_) {
      unacknowledged_ = left;
      lastProgress_ = now;
    }
    if (now - lastProgress_ >= endBound_) {
      const std::string seconds = std::to_string(endBound_.count() / 1000);
      error = {ETIMEDOUT, label_ + ": the printer did not take the end of the chart within " + seconds +
                              " s (" + std::strerror(ETIMEDOUT) + ")"};
      return StreamEnd::Failed;
    }
    return StreamEnd::Waiting;
  }

  // The end of the stream goes after the bytes the kernel still holds, which it goes on
  // delivering after the close; a reset that came meanwhile means they will not arrive. A stream
  // that EndStream did not see arrive is given up here.
  bool Close(OsError& error) override {
    const int fd = fd_;
    if (fd < 0) return true;
    fd_ = -1;
    int err = DiscardWhatThePrinterSent(fd, printerEnded_);
    socklen_t size = sizeof err;
    if (err == 0 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
    if (err == 0 && !shut_ && ::shutdown(fd, SHUT_WR) != 0) err = errno;
    ::close(fd);
    if (err == 0) return true;
    error = {err, Broken(label_, err)};
    return false;
  }

  // While the bytes go, what the printer sends wakes the wait too, to be read and dropped; once
  // the printer has ended its side there is nothing more to read, and once the stream's end is
  // sent, nothing to write: the device is looked at again after a while.
  PrinterReadiness Readiness() const override {
    if (fd_ < 0 || (shut_ && printerEnded_)) return {-1, kEndLookAgain};
    if (shut_) return {fd_, kEndLookAgain, POLLIN};
    return {fd_, kPrinterLookAgain, static_cast<short>(printerEnded_ ? POLLOUT : POLLOUT | POLLIN)};
  }

 private:
  StreamEnd Fail(int err, OsError& error) const {
    error = {err, Broken(label_, err)};
    return StreamEnd::Failed;
  }

  int fd_;
  std::string label_;
  Milliseconds endBound_;
  bool shut_ = false;          // the end of the stream has been sent
  bool printerEnded_ = false;  // the printer has ended its side
  int unacknowledged_ = 0;     // at the last progress
  std::chrono::steady_clock::time_point lastProgress_;
};

}  // namespace

ReachCheck CheckNetworkPrinter(const std::string& host, uint16_t port) {
  OsError error;
  int fd = ConnectWithin(host, port, error);
  if (fd < 0) return {false, error.reason};
  ::close(fd);
  return {true, {}};
}

std::unique_ptr<OutputDevice> OpenNetworkPrinter(const std::string& host, uint16_t port, OsError& error) {
  int fd = ConnectWithin(host, port, error);
  if (fd < 0) {
    error.reason = Label(host, port) + ": " + error.reason;
    return nullptr;
  }
  return std::make_unique<NetworkPrinterDevice>(fd, Label(host, port), kNetworkEndBound);
}

}  // namespace picpress
