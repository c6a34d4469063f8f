/*
 * Supplies a name server that stays silent and lookup functions that need no outside network.
 * LookupThrough sends a real query through a resolver state of its own, leaving the process-wide
 * one alone, while LookupGiving repeats a fixed list. Both return closures that own copies of
 * their arguments, so they can outlive the caller's variables.
 */
#include "name_server.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <poll.h>
#include <resolv.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace picpress::test {

sockaddr_in Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

SilentNameServer::SilentNameServer() {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) throw std::runtime_error("no socket");
  sockaddr_in address = Loopback(0);
  socklen_t size = sizeof address;
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    ::close(fd_);
    throw std::runtime_error("cannot bind to 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
}

SilentNameServer::~SilentNameServer() {
  ::close(fd_);
}

int SilentNameServer::Queries(int patienceMs) {
  pollfd p{fd_, POLLIN, 0};
  // Waits only while no query has ever been counted; later calls just drain what has queued up and
  // return.
  if (queries_ == 0) ::poll(&p, 1, patienceMs);
  char datagram[512];
  while (::recv(fd_, datagram, sizeof datagram, MSG_DONTWAIT) >= 0) ++queries_;
  return queries_;
}

NameLookup LookupThrough(uint16_t port) {
  return [port](const std::string& host, uint16_t printerPort) {
    LookupAnswer answer;
    auto state = std::make_unique<struct __res_state>();
    std::memset(state.get(), 0, sizeof *state);
    if (::res_ninit(state.get()) != 0) {
      answer.error = EHOSTUNREACH;
      answer.reason = "no resolver";
      return answer;
    }
    // Must follow res_ninit, which fills these fields from the system's configuration. One server
    // and one try keep a silent server from being asked again.
    state->nscount = 1;
    state->nsaddr_list[0] = Loopback(port);
    state->retrans = 5;
    state->retry = 1;
    unsigned char reply[NS_PACKETSZ];
    const int size = ::res_nquery(state.get(), host.c_str(), ns_c_in, ns_t_a, reply, sizeof reply);
    ns_msg message;
    if (size > 0 && ::ns_initparse(reply, size, &message) == 0) {
      for (int i = 0; i < ns_msg_count(message, ns_s_an); ++i) {
        ns_rr record;
        // Other record types, such as aliases, are skipped, and the length check keeps the copy
        // below within sin_addr.
        if (::ns_parserr(&message, ns_s_an, i, &record) != 0 || ns_rr_type(record) != ns_t_a ||
            ns_rr_rdlen(record) != 4)
          continue;
        sockaddr_in address = Loopback(printerPort);
        // Record data is already in network byte order, so it replaces the loopback address
        // unconverted; family and port stay.
        std::memcpy(&address.sin_addr, ns_rr_rdata(record), 4);
        NetworkAddress found;
        std::memcpy(&found.address, &address, sizeof address);
        found.size = sizeof address;
        answer.addresses.push_back(found);
      }
    }
    ::res_nclose(state.get());
    // A failed query, an unreadable reply and a reply without IPv4 records all end here.
    if (answer.addresses.empty()) {
      answer.error = EHOSTUNREACH;
      answer.reason = "the name server gave no address";
    }
    return answer;
  };
}

NameLookup LookupGiving(const std::vector<sockaddr_in>& addresses) {
  // Ignores the port asked for: each address keeps its own. An empty list gives no addresses and
  // sets no error.
  return [addresses](const std::string&, uint16_t) {
    LookupAnswer answer;
    for (const sockaddr_in& a : addresses) {
      NetworkAddress found;
      std::memcpy(&found.address, &a, sizeof a);
      found.size = sizeof a;
      answer.addresses.push_back(found);
    }
    return answer;
  };
}

}  // namespace picpress::test
