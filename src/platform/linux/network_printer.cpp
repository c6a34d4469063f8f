#include "platform/linux/network_printer.h"

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/linux/errno_error.h"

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

// The addresses in the order they are tried: the resolver's, but taking the families in turn,
// so that a family that does not work costs one attempt and not all of them.
std::vector<NetworkAddress> InTurns(const std::vector<NetworkAddress>& addresses) {
  std::vector<NetworkAddress> first, other;
  for (const NetworkAddress& a : addresses)
    (a.address.ss_family == addresses.front().address.ss_family ? first : other).push_back(a);
  std::vector<NetworkAddress> order;
  for (size_t i = 0; i < first.size() || i < other.size(); ++i) {
    if (i < first.size()) order.push_back(first[i]);
    if (i < other.size()) order.push_back(other[i]);
  }
  return order;
}

// Starts a non-blocking connection to `address`: the socket, or -1 with `err` filled when it
// failed at once.
int StartAttempt(const NetworkAddress& address, int& err) {
  const int fd = ::socket(address.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &kSendBufferBytes, sizeof kSendBufferBytes);
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.size) == 0 ||
      errno == EINPROGRESS || errno == EINTR)
    return fd;
  err = errno;
  ::close(fd);
  return -1;
}

// A connected, non-blocking socket, or -1 with `error` filled (its reason without the printer's
// name). The name's lookup and the connection share the one bound. The addresses are tried as
// Happy Eyeballs does: the next attempt starts when the last one failed or after
// reach.nextAttempt, whichever comes first, the earlier ones going on meanwhile; the first to be
// made wins. The interruption (an ending signal, Ctrl-C) gives it all up at once.
int ConnectWithin(const std::string& host, uint16_t port, const NetworkReach& reach, OsError& error) {
  using SteadyClock = std::chrono::steady_clock;
  const auto deadline = SteadyClock::now() + reach.connectBound;
  const LookupAnswer found = LookUpWithin(reach.lookup, host, port, reach.connectBound, reach.interruption);
  if (found.addresses.empty()) {
    error = {found.error != 0 ? found.error : EHOSTUNREACH, found.reason};
    return -1;
  }
  const std::vector<NetworkAddress> order = InTurns(found.addresses);
  std::vector<int> attempts;  // under way, the oldest first
  size_t next = 0;
  auto nextAt = SteadyClock::now();
  int lastError = ETIMEDOUT;
  int connected = -1;
  while (connected < 0) {
    auto now = SteadyClock::now();
    if (now >= deadline) break;
    if (next < order.size() && now >= nextAt) {
      int err = 0;
      const int fd = StartAttempt(order[next++], err);
      if (fd >= 0) {
        attempts.push_back(fd);
        nextAt = now + reach.nextAttempt;
      } else {
        lastError = err;
      }
      continue;
    }
    if (attempts.empty() && next >= order.size()) break;
    auto until = deadline;
    if (next < order.size()) until = std::min(until, nextAt);
    std::vector<pollfd> fds;
    for (int fd : attempts) fds.push_back({fd, POLLOUT, 0});
    WatchFor(reach.interruption, fds);
    const auto left = std::chrono::duration_cast<Milliseconds>(until - now);
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1);
    if (ready <= 0) continue;
    if (Interrupted(reach.interruption, fds)) {
      lastError = EINTR;
      break;
    }
    for (size_t i = 0; i < attempts.size(); ++i) {
      if (fds[i].revents == 0 || connected >= 0) continue;
      int err = 0;
      socklen_t size = sizeof err;
      if (::getsockopt(attempts[i], SOL_SOCKET, SO_ERROR, &err, &size) != 0) err = errno;
      if (err == 0) {
        connected = attempts[i];
      } else {
        lastError = err;
        ::close(attempts[i]);
        nextAt = SteadyClock::now();  // the next address at once
      }
      attempts[i] = -1;
    }
    std::erase(attempts, -1);
  }
  // One still under way at the deadline is what kept the connection from being made.
  if (connected < 0 && !attempts.empty() && lastError != EINTR) lastError = ETIMEDOUT;
  for (int fd : attempts) ::close(fd);
  if (connected >= 0) return connected;
  if (lastError == EINTR) {
    error = {EINTR, "interrupted"};
  } else if (lastError == ETIMEDOUT) {
    error = {ETIMEDOUT, "no connection within " + BoundInWords(reach.connectBound) + " (" +
                            std::strerror(ETIMEDOUT) + ")"};
  } else {
    error = ErrnoError(lastError);
  }
  return -1;
}

class NetworkPrinterDevice : public OutputDevice {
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
      error = ErrnoError(EBADF, label_);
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
  // means bytes were lost; so does a printer that acknowledges nothing more for endBound_. One
  // that has acknowledged everything but does not close within endBound_ has the whole stream
  // in its hands, if not yet read: that counts as arrived.
  StreamEnd EndStream(OsError& error) override {
    if (fd_ < 0) {
      error = ErrnoError(EBADF, label_);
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
      if (left == 0) return StreamEnd::Ended;
      error = {ETIMEDOUT, label_ + ": the printer did not take the end of the chart within " +
                              BoundInWords(endBound_) + " (" + std::strerror(ETIMEDOUT) + ")"};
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

ReachCheck CheckNetworkPrinter(const std::string& host, uint16_t port, const NetworkReach& reach) {
  OsError error;
  int fd = ConnectWithin(host, port, reach, error);
  if (fd < 0) return {false, error.reason};
  ::close(fd);
  return {true, {}};
}

std::unique_ptr<OutputDevice> OpenNetworkPrinter(const std::string& host, uint16_t port,
                                                 const NetworkReach& reach, OsError& error) {
  int fd = ConnectWithin(host, port, reach, error);
  if (fd < 0) {
    error.reason = Label(host, port) + ": " + error.reason;
    return nullptr;
  }
  return std::make_unique<NetworkPrinterDevice>(fd, Label(host, port), reach.endBound);
}

}  // namespace picpress
