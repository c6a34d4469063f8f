#pragma once
// The addresses a network printer's name stands for, looked up within a bound and given up at
// once when an ending signal comes: a resolver whose server never answers holds nobody up.
#include <poll.h>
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

// What gives a wait for the network up before its bound: the news of an ending signal (`wake`,
// readable once one came) and, in the dialogue, the keyboard: once `keyboard` is readable,
// `keyEnds` reads it and says whether what came (Ctrl-C) ends the run.
struct Interruption {
  int wake = -1;
  int keyboard = -1;
  std::function<bool()> keyEnds;
};

// Adds the interruption's descriptors to a poll's.
void WatchFor(const Interruption& interruption, std::vector<pollfd>& fds);
// After the poll: whether the interruption came (the last two of `fds` are its own).
bool Interrupted(const Interruption& interruption, const std::vector<pollfd>& fds);

// A bound as reports say it: "2 s", "250 ms".
std::string BoundInWords(Milliseconds bound);

// A numeric address at once; a name through `lookup` (SystemNameLookup when empty) in a thread
// of its own, waited for until `within` has passed (ETIMEDOUT) or the interruption comes (EINTR).
LookupAnswer LookUpWithin(const NameLookup& lookup, const std::string& host, uint16_t port,
                          Milliseconds within, const Interruption& interruption);

}  // namespace picpress
