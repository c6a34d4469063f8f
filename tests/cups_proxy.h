#pragma once
// Schedulers that stop answering, for the tests of CUPS queues: a proxy on 127.0.0.1 in front
// of a private scheduler's socket that stops reading a connection after so many bytes, and a
// listener that takes connections and never answers them.
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace picpress::test {

// Forwards each connection to the scheduler's unix socket both ways; on each connection it
// stops reading from the client once `limit` bytes have gone to the scheduler, and from then
// on holds the connection open without reading (its receive buffer is kept small, so the client
// is held back soon after). Whatever the scheduler sends still reaches the client.
class StallingProxy {
 public:
  StallingProxy(const std::string& schedulerSocket, size_t limit);
  ~StallingProxy();
  StallingProxy(const StallingProxy&) = delete;
  StallingProxy& operator=(const StallingProxy&) = delete;

  // What CUPS_SERVER names it by: "127.0.0.1:PORT".
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }
  // True once a connection has reached its limit.
  bool Stalled() const { return stalled_; }
  // Waits at most `ms` for Stalled.
  bool WaitForStall(int ms) const;

 private:
  void Serve();

  std::string socket_;
  size_t limit_;
  int listenFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::atomic<bool> stalled_{false};
  std::thread thread_;
};

// A scheduler that has frozen: connections to it are made (the kernel's backlog takes them) and
// nothing is ever read or answered.
class FrozenScheduler {
 public:
  FrozenScheduler();
  ~FrozenScheduler();
  FrozenScheduler(const FrozenScheduler&) = delete;
  FrozenScheduler& operator=(const FrozenScheduler&) = delete;
  std::string Server() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  int listenFd_ = -1;
  uint16_t port_ = 0;
};

// A port on 127.0.0.1 where nobody listens: connections to it are refused.
uint16_t RefusingPort();

}  // namespace picpress::test
