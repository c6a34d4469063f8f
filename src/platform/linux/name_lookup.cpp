/*
 * Turns a host and port into socket addresses without holding the caller past a bound. A numeric
 * address is answered on the spot; a name goes to a detached thread, which puts its answer in a
 * share under a mutex and writes a byte to a pipe. The caller polls that pipe together with the
 * interruption's descriptors. WatchFor must be the last to add to the poll's list, because
 * Interrupted looks for its two entries at the end.
 */
#include "platform/linux/name_lookup.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/linux/sigpipe_held_back.h"

namespace picpress {
namespace {

LookupAnswer Resolve(const std::string& host, uint16_t port, int flags) {
  LookupAnswer answer;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Asking for one socket type keeps getaddrinfo from listing the same address once for each type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV | flags;
  addrinfo* found = nullptr;
  const int result = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (result != 0) {
    // Only EAI_SYSTEM leaves its cause in errno; every other failure becomes EHOSTUNREACH, with
    // the resolver's own words kept in the reason.
    answer.error = result == EAI_SYSTEM ? errno : EHOSTUNREACH;
    answer.reason = result == EAI_SYSTEM ? std::strerror(answer.error) : ::gai_strerror(result);
    return answer;
  }
  for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_addrlen > sizeof(sockaddr_storage)) continue;
    NetworkAddress address;
    std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
    address.size = a->ai_addrlen;
    answer.addresses.push_back(address);
  }
  ::freeaddrinfo(found);
  return answer;
}

// What the lookup's thread and its waiter share; whichever is last lets it go.
struct LookupShare {
  std::mutex mutex;
  LookupAnswer answer;
  bool done = false;
  int readEnd = -1;  // readable once the answer is there
  int writeEnd = -1;
  // The pipe is closed here and not by the waiter, because a thread that outlasts the wait still
  // writes to it, and by then the descriptor's number could belong to something else.
  ~LookupShare() {
    if (readEnd >= 0) ::close(readEnd);
    if (writeEnd >= 0) ::close(writeEnd);
  }
};

LookupAnswer Failure(int error, std::string reason) {
  LookupAnswer answer;
  answer.error = error;
  answer.reason = std::move(reason);
  return answer;
}

}  // namespace

void WatchFor(const Interruption& interruption, std::vector<pollfd>& fds) {
  fds.push_back({interruption.wake, POLLIN, 0});
  // Without keyEnds the entry is still added, as -1, which poll skips with revents 0. The count
  // stays at two and Interrupted never calls an empty function.
  fds.push_back({interruption.keyEnds ? interruption.keyboard : -1, POLLIN, 0});
}

bool Interrupted(const Interruption& interruption, const std::vector<pollfd>& fds) {
  if (fds.size() < 2) return false;
  if (fds[fds.size() - 2].revents != 0) return true;
  return fds.back().revents != 0 && interruption.keyEnds();
}

std::string BoundInWords(Milliseconds bound) {
  if (bound.count() % 1000 == 0) return std::to_string(bound.count() / 1000) + " s";
  return std::to_string(bound.count()) + " ms";
}

LookupAnswer SystemNameLookup(const std::string& host, uint16_t port) {
  return Resolve(host, port, 0);
}

std::optional<NetworkAddress> NumericAddress(const std::string& host, uint16_t port) {
  // AI_NUMERICHOST makes getaddrinfo refuse a name instead of looking it up, so this does not wait
  // for a server.
  LookupAnswer answer = Resolve(host, port, AI_NUMERICHOST);
  if (answer.addresses.empty()) return std::nullopt;
  return answer.addresses.front();
}

LookupAnswer LookUpWithin(const NameLookup& lookup, const std::string& host, uint16_t port,
                          Milliseconds within, const Interruption& interruption) {
  if (std::optional<NetworkAddress> numeric = NumericAddress(host, port)) {
    LookupAnswer answer;
    answer.addresses.push_back(*numeric);
    return answer;
  }
  const auto deadline = std::chrono::steady_clock::now() + within;
  auto share = std::make_shared<LookupShare>();
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return Failure(errno, std::strerror(errno));
  share->readEnd = ends[0];
  share->writeEnd = ends[1];
  try {
    // Everything is captured by value, since the thread may still be running after this call has
    // returned and its arguments are gone.
    std::thread([share, lookup = lookup ? lookup : NameLookup(SystemNameLookup), host, port] {
      // The resolver may ask over TCP, and a server that resets the connection raises SIGPIPE.
      SigpipeHeldBack held;
      // Runs before the lock is taken, so that the waiter can check done while the lookup is still
      // under way.
      LookupAnswer answer = lookup(host, port);
      std::lock_guard<std::mutex> lock(share->mutex);
      share->answer = std::move(answer);
      share->done = true;
      const char byte = 1;
      const ssize_t ignored = ::write(share->writeEnd, &byte, 1);
      (void)ignored;
    }).detach();
  } catch (const std::system_error& e) {
    return Failure(e.code().value(), std::strerror(e.code().value()));
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(share->mutex);
      // Checked before the time left, so an answer that came just at the deadline still counts.
      if (share->done) return std::move(share->answer);
    }
    const auto left = std::chrono::duration_cast<Milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left <= Milliseconds::zero()) {
      return Failure(ETIMEDOUT, "no answer to the name's lookup within " + BoundInWords(within));
    }
    std::vector<pollfd> fds{{share->readEnd, POLLIN, 0}};
    WatchFor(interruption, fds);
    // The cast to milliseconds rounds down, so 1.7 ms left would poll for 1 and wake early; the
    // added one makes it 2. A timeout or a signal simply goes round again, with the time left
    // worked out anew from the deadline.
    const int ready = ::poll(fds.data(), fds.size(), static_cast<int>(left.count()) + 1);
    if (ready > 0 && Interrupted(interruption, fds)) return Failure(EINTR, "interrupted");
  }
}

}  // namespace picpress
