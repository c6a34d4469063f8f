// Preloaded into the real picpress by its tests (LD_PRELOAD): a name ending in ".test" is looked
// up (unless only a numeric address is wanted) by asking the name server that PICPRESS_TEST_NAME_SERVER names
// ("127.0.0.1:PORT") for its IPv4 addresses, as the system's resolver asks the servers of resolv.conf; any
// other name goes to the system's getaddrinfo. The tests' server never answers, so the lookup fails after the
// resolver's own timeout; an address it would give is used as the system's resolver uses it.
#include <arpa/inet.h>
#include <arpa/nameser.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <resolv.h>
#include <sys/socket.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

using GetAddrInfo = int (*)(const char*, const char*, const addrinfo*, addrinfo**);

bool ForTheTests(const char* node) {
  const std::string name = node != nullptr ? node : "";
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".test") == 0;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints, addrinfo** res) {
  static const auto system = reinterpret_cast<GetAddrInfo>(::dlsym(RTLD_NEXT, "getaddrinfo"));
  const char* server = std::getenv("PICPRESS_TEST_NAME_SERVER");
  const bool numeric = hints != nullptr && (hints->ai_flags & AI_NUMERICHOST) != 0;
  if (server == nullptr || numeric || !ForTheTests(node)) return system(node, service, hints, res);
  const std::string at = server;
  const size_t colon = at.find(':');
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(std::atoi(at.c_str() + colon + 1)));
  if (colon == std::string::npos || ::inet_pton(AF_INET, at.substr(0, colon).c_str(), &address.sin_addr) != 1)
    return EAI_FAIL;
  struct __res_state state;
  std::memset(&state, 0, sizeof state);
  if (::res_ninit(&state) != 0) return EAI_FAIL;
  state.nscount = 1;
  state.nsaddr_list[0] = address;
  unsigned char reply[NS_PACKETSZ];
  const int size = ::res_nquery(&state, node, ns_c_in, ns_t_a, reply, sizeof reply);
  ::res_nclose(&state);
  if (size < 0) return EAI_AGAIN;
  ns_msg message;
  ns_rr record;
  if (::ns_initparse(reply, size, &message) != 0 || ns_msg_count(message, ns_s_an) < 1 ||
      ::ns_parserr(&message, ns_s_an, 0, &record) != 0 || ns_rr_type(record) != ns_t_a ||
      ns_rr_rdlen(record) != 4)
    return EAI_NONAME;
  char text[INET_ADDRSTRLEN];
  ::inet_ntop(AF_INET, ns_rr_rdata(record), text, sizeof text);
  return system(text, service, hints, res);
}
