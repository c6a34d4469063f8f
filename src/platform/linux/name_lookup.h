#pragma once
// The addresses a network printer's name stands for, looked up within a bound and given up at
// once when an ending signal comes: a resolver whose server never answers holds nobody up.
#include <sys/socket.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/clock.h"

namespace picpress {

struct NetworkAddress {
  sockaddr_storage address{};
  socklen_t size = 0;
};

// What a lookup found: the addresses in the order the resolver gives them, or none and why.
struct LookupAnswer {
  std::vector<NetworkAddress> addresses;
  int error = 0;       // errno: EHOSTUNREACH for a name that is not known, ETIMEDOUT, EINTR, ...
  std::string reason;  // in the resolver's words, or ours
};

// Looks up `host` for a TCP connection to `port`. It may take as long as it likes: it runs in a
// thread of its own, which is left to finish on its own when the wait for it ends first.
using NameLookup = std::function<LookupAnswer(const std::string& host, uint16_t port)>;

// The system's resolver (getaddrinfo): the hosts file, DNS, ... as nsswitch.conf says.
LookupAnswer SystemNameLookup(const std::string& host, uint16_t port);

// The address when `host` is written as one (IPv4, or IPv6 with or without a scope): nobody is
// asked.
std::optional<NetworkAddress> NumericAddress(const std::string& host, uint16_t port);

// A bound as reports say it: "2 s", "250 ms".
std::string BoundInWords(Milliseconds bound);

// A numeric address at once; a name through `lookup` (SystemNameLookup when empty) in a thread
// of its own, waited for until `within` has passed (ETIMEDOUT) or `wake` is readable (EINTR).
LookupAnswer LookUpWithin(const NameLookup& lookup, const std::string& host, uint16_t port,
                          Milliseconds within, int wake);

}  // namespace picpress
