#pragma once
// A DNS server on 127.0.0.1 that never answers, and lookups that ask it: the resolver of a
// network whose name server has gone.
#include <netinet/in.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/linux/name_lookup.h"

namespace picpress::test {

// A UDP socket on 127.0.0.1 at a port the system chooses, which takes queries and answers none.
class SilentNameServer {
 public:
  SilentNameServer();
  ~SilentNameServer();
  SilentNameServer(const SilentNameServer&) = delete;
  SilentNameServer& operator=(const SilentNameServer&) = delete;

  uint16_t Port() const { return port_; }
  // "127.0.0.1:PORT", as the preloaded resolver of the binary's tests reads it.
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }
  // The queries that have come so far, waiting up to `patience` for the first.
  int Queries(int patienceMs = 0);

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
  int queries_ = 0;
};

// Looks a name up by asking the server at 127.0.0.1:`port` for its IPv4 addresses, as the
// system's resolver asks the servers of resolv.conf (the same library, each try waiting 5 s).
NameLookup LookupThrough(uint16_t port);

// A lookup that gives these addresses for every name, in this order.
NameLookup LookupGiving(const std::vector<sockaddr_in>& addresses);

// 127.0.0.1 at `port`.
sockaddr_in Loopback(uint16_t port);

}  // namespace picpress::test
