#pragma once
// Network printers that take the raw stream over TCP (AppSocket, "port 9100"): the port check
// and one connection per chart.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/name_lookup.h"
#include "platform/linux/port_target.h"
#include "platform/pc/clock.h"
#include "platform/pc/host.h"

namespace picpress {

// How long the name's lookup and the connection together may take, at the port check and when
// printing begins.
constexpr Milliseconds kNetworkConnectBound{2000};
// When a name has several addresses, how long one attempt has alone before the next one starts
// beside it.
constexpr Milliseconds kNetworkNextAttempt{250};
// Once a chart's last byte is sent: how long a printer may acknowledge nothing more while the
// kernel still holds bytes for it (then the chart was not delivered), and how long one that has
// acknowledged everything is waited for to close its end of the connection.
constexpr Milliseconds kNetworkEndBound{5000};

// How network printers are reached: the bounds, the lookup, and what cuts a wait short. The
// program keeps the bounds; tests shorten them and give a lookup of their own.
struct NetworkReach {
  Milliseconds connectBound = kNetworkConnectBound;
  Milliseconds nextAttempt = kNetworkNextAttempt;
  Milliseconds endBound = kNetworkEndBound;
  NameLookup lookup;          // empty: the system's resolver
  Interruption interruption;  // gives a lookup or a connection up at once
};

// Ready when a connection to the printer can be made within the connect bound; it
// is closed again at once. Otherwise the reason (refused, timed out, an unknown name, no answer
// to the lookup, interrupted).
ReachCheck CheckNetworkPrinter(const std::string& host, uint16_t port, const NetworkReach& reach = {});

// Connects to the printer within the connect bound for one chart. Offers never wait and never
// raise SIGPIPE: a printer that does not read holds the bytes back (waited for on the socket),
// one that closes or resets the connection is an error naming the printer and the reason; what
// the printer sends back (status) is read and dropped. EndStream sends the end of the stream
// and is Ended once the printer has acknowledged every byte and closed its side (or not closed
// it within the end bound), Failed on a reset or when the printer acknowledged nothing more for
// the end bound. Close without an Ended
// EndStream gives the stream up: it ends it without waiting, failing only when the connection
// broke before. Null with `error` filled when no connection is made: ECONNREFUSED, ETIMEDOUT,
// EHOSTUNREACH for a name that is not known, ...
std::unique_ptr<OutputDevice> OpenNetworkPrinter(const std::string& host, uint16_t port,
                                                 const NetworkReach& reach, OsError& error);

}  // namespace picpress
