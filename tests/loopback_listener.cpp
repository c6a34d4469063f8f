/*
 * Runs printers made of real sockets, so a test drives the same network code a true one would
 * meet. Two of them each start a thread that polls the listening socket and the open connections,
 * gathers bytes per connection and, when one ends, moves its bytes into ended_ under mutex_, where
 * Ended looks for them from the test's thread. Sockets are bound before that thread starts, and
 * destructors stop and join it before closing what it used. The third has no thread: its
 * constructor fills its own queue of waiting connections.
 */
#include "loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>

namespace picpress::test {
namespace {

constexpr int kReceiveBufferBytes = 4096;

// A TCP socket bound to 127.0.0.1 at a free port; the port is written to `port`. A small
// receive buffer unless `wholeBuffer`.
int BindLoopback(uint16_t& port, bool wholeBuffer = false) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) throw std::runtime_error("no socket");
  // Set before listen, because accepted connections inherit the buffer size of the listening
  // socket.
  if (!wholeBuffer) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &kReceiveBufferBytes, sizeof kReceiveBufferBytes);
  // The port stays 0, so bind picks a free one and getsockname writes it back into this struct.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot bind to 127.0.0.1");
  }
  port = ntohs(address.sin_port);
  return fd;
}

// What each connection brought, once `count` have ended or `patience` has passed.
std::vector<std::string> EndedOnes(std::mutex& mutex, const std::map<size_t, std::string>& ended,
                                   size_t count, std::chrono::milliseconds patience) {
  const auto until = std::chrono::steady_clock::now() + patience;
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      // Looks at least once even with no patience; when time runs out the result may hold fewer
      // than `count` entries.
      if (ended.size() >= count || std::chrono::steady_clock::now() >= until) {
        std::vector<std::string> bytes;
        // The map is sorted by connection number, not by time of ending. If 0 and 2 have ended
        // while 1 is open, entry 1 of the result is connection 2.
        for (const auto& [number, got] : ended) bytes.push_back(got);
        return bytes;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

LoopbackPrinter::LoopbackPrinter(PrinterReading reading, size_t closeAfter, bool listening)
    : closeAfter_(closeAfter), reading_(reading) {
  listenFd_ = BindLoopback(port_);
  if (listening) Listen();
  thread_ = std::thread([this] { Serve(); });
}

LoopbackPrinter::~LoopbackPrinter() {
  stop_ = true;
  thread_.join();
  for (Connection& c : open_) ::close(c.fd);
  ::close(listenFd_);
}

void LoopbackPrinter::Listen() {
  // May run while Serve is polling: listening_ turns true only after listen succeeds, and the next
  // pass then watches the socket.
  if (::listen(listenFd_, 8) != 0) throw std::runtime_error("cannot listen");
  listening_ = true;
}

std::vector<std::string> LoopbackPrinter::Ended(size_t count, std::chrono::milliseconds patience) {
  return EndedOnes(mutex_, ended_, count, patience);
}

void LoopbackPrinter::Serve() {
  while (!stop_) {
    const PrinterReading reading = reading_;
    // poll ignores a negative descriptor and leaves its revents at 0. That mutes a socket yet
    // keeps its slot, so fds[i] still belongs to open_[i - 1].
    std::vector<pollfd> fds{{listening_ ? listenFd_ : -1, POLLIN, 0}};
    for (const Connection& c : open_)
      fds.push_back({reading == PrinterReading::Never ? -1 : c.fd, POLLIN, 0});
    // The 20 ms limit bounds how long a change of stop_, reading_ or listening_ goes unnoticed on
    // quiet sockets.
    if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
    if (fds[0].revents != 0) {
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) {
        // Added behind the connections already in fds, so the loop below leaves it for the next
        // pass.
        open_.push_back({fd, taken_++, {}});
      }
    }
    for (size_t i = 1; i < fds.size(); ++i) {
      if (fds[i].revents == 0) continue;
      Connection& c = open_[i - 1];
      char buffer[4096];
      size_t want = sizeof buffer;
      // Never reads past the limit: with closeAfter_ 5000 the reads ask for 4096 and then at most
      // 904. At 0 nothing is read, and the first event closes the connection.
      if (reading == PrinterReading::CloseEarly) want = std::min(want, closeAfter_ - c.bytes.size());
      ssize_t n = want > 0 ? ::read(c.fd, buffer, want) : 0;
      if (n > 0) c.bytes.append(buffer, static_cast<size_t>(n));
      const bool enough = reading == PrinterReading::CloseEarly && c.bytes.size() >= closeAfter_;
      if (n == 0 || enough || (n < 0 && errno != EAGAIN && errno != EINTR)) {
        ::close(c.fd);
        c.fd = -1;
        std::lock_guard<std::mutex> lock(mutex_);
        ended_[c.number] = std::move(c.bytes);
      }
    }
    // Erased only after the loop, since removing one earlier would shift the pairing with fds.
    std::erase_if(open_, [](const Connection& c) { return c.fd < 0; });
  }
}

TalkingPrinter::TalkingPrinter(TalkBack how) : how_(std::move(how)) {
  listenFd_ = BindLoopback(port_, !how_.smallBuffer);
  if (::listen(listenFd_, 8) != 0) throw std::runtime_error("cannot listen");
  thread_ = std::thread([this] { Serve(); });
}

TalkingPrinter::~TalkingPrinter() {
  stop_ = true;
  thread_.join();
  for (Connection& c : open_) ::close(c.fd);
  for (int fd : kept_) ::close(fd);
  ::close(listenFd_);
}

std::vector<std::string> TalkingPrinter::Ended(size_t count, std::chrono::milliseconds patience) {
  return EndedOnes(mutex_, ended_, count, patience);
}

// Sends what the connection takes without blocking. If 12 of a 19-byte line went out, statusSent
// is 12 and a later pass sends the other 7; nextStatus moves on only after a whole line. The cap
// of 64 lines lets a flood return to reading.
void TalkingPrinter::Talk(Connection& c, std::chrono::steady_clock::time_point now) {
  if (how_.statusPause.count() > 0 && now < c.nextStatus) return;
  // A flood sends line after line until the connection takes no more.
  for (int lines = 0; lines < (how_.statusPause.count() > 0 ? 1 : 64); ++lines) {
    while (c.statusSent < how_.status.size()) {
      ssize_t n = ::send(c.fd, how_.status.data() + c.statusSent, how_.status.size() - c.statusSent,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n <= 0) return;  // full for now, or broken: the read finds out
      c.statusSent += static_cast<size_t>(n);
    }
    c.statusSent = 0;
    c.nextStatus = now + how_.statusPause;
  }
}

// Reads at most one chunk per pause. With a chunk of 0 the loop never runs, so even the end of the
// stream goes unseen and the connection stays open until the destructor.
bool TalkingPrinter::Read(Connection& c, std::chrono::steady_clock::time_point now) {
  if (now < c.nextRead) return true;
  size_t got = 0;
  char buffer[4096];
  while (got < how_.chunk) {
    ssize_t n = ::recv(c.fd, buffer, std::min(sizeof buffer, how_.chunk - got), MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    if (n <= 0) return false;
    c.bytes.append(buffer, static_cast<size_t>(n));
    got += static_cast<size_t>(n);
    // Tested after each read, so the count can overshoot: full reads of 4096 pass 50000 at 53248.
    if (how_.resetAfter > 0 && c.bytes.size() >= how_.resetAfter) {
      // A linger time of zero makes the close in Serve send a reset instead of an orderly end.
      const linger abrupt{1, 0};
      ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &abrupt, sizeof abrupt);
      return false;
    }
  }
  if (got > 0) c.nextRead = now + how_.readPause;
  return true;
}

void TalkingPrinter::Serve() {
  while (!stop_) {
    // The short timeout is also the clock for Talk, which must run when nothing arrives, so poll's
    // result is not consulted.
    std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
    for (const Connection& c : open_) fds.push_back({c.fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 2);
    const auto now = std::chrono::steady_clock::now();
    if (fds[0].revents != 0) {
      int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      if (fd >= 0) open_.push_back({fd, taken_++, {}, now, now + how_.statusPause, 0});
    }
    for (Connection& c : open_) {
      if (Read(c, now)) {
        Talk(c, now);
        continue;
      }
      if (how_.keepsOpen) {
        // Held until the destructor, so the peer sees no close from this side.
        kept_.push_back(c.fd);
      } else {
        ::close(c.fd);
      }
      c.fd = -1;
      std::lock_guard<std::mutex> lock(mutex_);
      ended_[c.number] = std::move(c.bytes);
    }
    std::erase_if(open_, [](const Connection& c) { return c.fd < 0; });
  }
}

SilentPrinter::SilentPrinter() {
  listenFd_ = BindLoopback(port_);
  // A backlog of 0 keeps one connection that is not taken; the next ones get no answer.
  if (::listen(listenFd_, 0) != 0) throw std::runtime_error("cannot listen");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port_);
  for (int i = 0; i < 8 && !full_; ++i) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    waiting_.push_back(fd);
    ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    pollfd p{fd, POLLOUT, 0};
    // The connect does not block, so a poll that times out after 300 ms means no answer came: the
    // queue is full. Otherwise the next attempt follows, up to 8.
    full_ = ::poll(&p, 1, 300) == 0;
  }
}

SilentPrinter::~SilentPrinter() {
  for (int fd : waiting_) ::close(fd);
  ::close(listenFd_);
}

}  // namespace picpress::test
