#pragma once
// Network printers that take the raw stream over TCP (AppSocket, "port 9100"): the port check
// and one connection per chart.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/linux/port_target.h"
#include "platform/pc/clock.h"
#include "platform/pc/host.h"

namespace picpress {

// How long a connection may take to be made, at the port check and when printing begins.
constexpr Milliseconds kNetworkConnectBound{2000};
// How long a printer may take nothing more of a chart once its last byte is sent (the kernel
// still holds bytes for it) or, having taken them, not close its end of the connection: then
// the chart is taken as not delivered.
constexpr Milliseconds kNetworkEndBound{5000};

// Ready when a connection to the printer can be made within kNetworkConnectBound; it is
// closed again at once. Otherwise the reason (refused, timed out, an unknown name).
ReachCheck CheckNetworkPrinter(const std::string& host, uint16_t port);

// Connects to the printer within kNetworkConnectBound for one chart. Offers never wait and never
// raise SIGPIPE: a printer that does not read holds the bytes back (waited for on the socket),
// one that closes or resets the connection is an error naming the printer and the reason; what
// the printer sends back (status) is read and dropped. EndStream sends the end of the stream
// and is Ended once the printer has acknowledged every byte and closed its side, Failed on a
// reset or when the printer took nothing more for kNetworkEndBound. Close without an Ended
// EndStream gives the stream up: it ends it without waiting, failing only when the connection
// broke before. Null with `error` filled when no connection is made: ECONNREFUSED, ETIMEDOUT,
// EHOSTUNREACH for a name that is not known, ...
std::unique_ptr<OutputDevice> OpenNetworkPrinter(const std::string& host, uint16_t port, OsError& error);

}  // namespace picpress
