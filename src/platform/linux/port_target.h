#pragma once
// What a PICPRESS_LPTn setting names: a path (a device node, a FIFO, a file), a network printer
// that speaks the raw TCP protocol (socket://HOST[:PORT], AppSocket, port 9100 unless given) or
// a CUPS queue (cups:QUEUE) that takes the stream as a raw job; cups: alone is the default
// destination.
#include <cstdint>
#include <string>

namespace picpress {

constexpr uint16_t kAppSocketPort = 9100;

enum class PortTargetKind {
  Path,
  NetworkPrinter,
  CupsQueue,
  Malformed,  // begins as a network printer or a queue does, but is not one
};

struct PortTarget {
  PortTargetKind kind = PortTargetKind::Path;
  std::string path;                             // Path
  std::string host;                             // NetworkPrinter: a name or an address, IPv6 without brackets
  uint16_t port = kAppSocketPort;               // NetworkPrinter
  std::string queue;                            // CupsQueue
  std::string problem;                          // Malformed: what is wrong with the setting
  PortTargetKind meant = PortTargetKind::Path;  // Malformed: what the setting begins as
};

// What the port check found at a network printer or a CUPS queue.
struct ReachCheck {
  bool ready = false;
  std::string reason;  // why it is not ready, in the words of the system or of CUPS, without its name
};

// Reads a port's setting. The schemes are matched without regard to case; a file whose name
// begins with "socket://" or "cups:" is written with a directory before it ("./cups:x").
PortTarget ParsePortTarget(const std::string& setting);

// The network printer as reports name it: "HOST:PORT", "[ADDRESS]:PORT" for an IPv6 address.
std::string NetworkPrinterName(const std::string& host, uint16_t port);

}  // namespace picpress
