/*
 * Loopback TCP endpoints that fail a client in chosen ways: relaying up to a byte limit, never
 * answering, or refusing. StallingProxy opens a listener and a pipe, then starts a thread that
 * runs one poll loop over all its connections. The connection list lives on that thread's stack,
 * so the atomic stalled flag is the state that passes back to the caller. The destructor wakes the
 * loop through the pipe, joins the thread and then closes the descriptors.
 */
#include "cups_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace picpress::test {
namespace {

// A socket on 127.0.0.1 at a port the system chooses; `backlog` < 0 leaves it bound only.
int LoopbackSocket(uint16_t& port, int receiveBuffer, int backlog) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // Set before listen, so that accepted connections start with the small window.
  if (receiveBuffer > 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The port is still 0 here, so bind picks a free one; getsockname reads it back and has to come
  // after bind. On failure `port` keeps the caller's value.
  if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (backlog >= 0 && ::listen(fd, backlog) != 0) ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

int ConnectUnix(const std::string& path) {
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The structure starts zeroed, so leaving out its last byte keeps the path terminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Plain numbers that close nothing themselves: Serve closes both descriptors where it drops a
// pair. `forwarded` counts client to scheduler only.
struct Pair {
  int client = -1;
  int scheduler = -1;
  size_t forwarded = 0;
};

}  // namespace

StallingProxy::StallingProxy(const std::string& schedulerSocket, size_t limit)
    : socket_(schedulerSocket), limit_(limit) {
  listenFd_ = LoopbackSocket(port_, 4096, 16);
  if (::pipe2(stopPipe_, O_CLOEXEC) != 0) stopPipe_[0] = stopPipe_[1] = -1;
  // Without both descriptors no thread starts, and the destructor only closes what was opened.
  if (listenFd_ >= 0 && stopPipe_[0] >= 0) thread_ = std::thread([this] { Serve(); });
}

StallingProxy::~StallingProxy() {
  if (thread_.joinable()) {
    const char stop = 's';
    (void)!::write(stopPipe_[1], &stop, 1);
    // Serve polls these descriptors, so they are closed only after it has returned.
    thread_.join();
  }
  for (int fd : {listenFd_, stopPipe_[0], stopPipe_[1]})
    if (fd >= 0) ::close(fd);
}

bool StallingProxy::WaitForStall(int ms) const {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stalled_ && std::chrono::steady_clock::now() < until) ::usleep(5000);
  return stalled_;
}

void StallingProxy::Serve() {
  std::vector<Pair> pairs;
  char buffer[16384];
  for (;;) {
    // Rebuilt every round: pair i sits at 2 + 2i (client) and 3 + 2i (scheduler), so pair 1 is at
    // 4 and 5. `pairs` must not change before the loop below has used these positions.
    std::vector<pollfd> fds = {{stopPipe_[0], POLLIN, 0}, {listenFd_, POLLIN, 0}};
    for (const Pair& p : pairs) {
      // A stalled connection is not read, only watched for the client's going away.
      fds.push_back({p.client, static_cast<short>(p.forwarded < limit_ ? POLLIN : POLLRDHUP), 0});
      fds.push_back({p.scheduler, POLLIN, 0});
    }
    if (::poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) break;
    std::vector<Pair> kept;
    for (size_t i = 0; i < pairs.size(); ++i) {
      Pair& p = pairs[i];
      bool open = true;
      if (fds[2 + 2 * i].revents != 0 && p.forwarded >= limit_) {
        open = false;
      } else if (fds[2 + 2 * i].revents != 0) {
        // Capped so that the limit is met exactly: with 20000, a full first read of 16384 leaves
        // at most 3616 for later ones.
        const ssize_t n = ::read(p.client, buffer, std::min(sizeof buffer, limit_ - p.forwarded));
        if (n <= 0 || ::write(p.scheduler, buffer, static_cast<size_t>(n)) != n) open = false;
        if (n > 0) p.forwarded += static_cast<size_t>(n);
        if (p.forwarded >= limit_) stalled_ = true;
      }
      if (open && fds[3 + 2 * i].revents != 0) {
        const ssize_t n = ::read(p.scheduler, buffer, sizeof buffer);
        if (n <= 0 || ::write(p.client, buffer, static_cast<size_t>(n)) != n) open = false;
      }
      if (open) {
        kept.push_back(p);
      } else {
        ::close(p.client);
        ::close(p.scheduler);
      }
    }
    pairs = kept;
    // A new connection joins after the ones this poll looked at.
    if (fds[1].revents != 0) {
      Pair p;
      p.client = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
      // With no scheduler to reach, the client is closed at once, so a listed pair has two open
      // descriptors.
      p.scheduler = p.client >= 0 ? ConnectUnix(socket_) : -1;
      if (p.scheduler >= 0)
        pairs.push_back(p);
      else if (p.client >= 0)
        ::close(p.client);
    }
  }
  for (const Pair& p : pairs) {
    ::close(p.client);
    ::close(p.scheduler);
  }
}

FrozenScheduler::FrozenScheduler() {
  listenFd_ = LoopbackSocket(port_, 0, 16);
}

FrozenScheduler::~FrozenScheduler() {
  if (listenFd_ >= 0) ::close(listenFd_);
}

uint16_t RefusingPort() {
  uint16_t port = 0;
  // Bound and closed at once: nobody listens there now, and nobody else is likely to soon.
  const int fd = LoopbackSocket(port, 0, -1);
  // If no socket could be bound, the result is 0.
  if (fd >= 0) ::close(fd);
  return port;
}

}  // namespace picpress::test
