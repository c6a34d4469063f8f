/*
 * Sorts a port setting into a network printer, a CUPS queue or a plain path by its leading scheme,
 * then checks what follows. A setting with a known scheme but a bad remainder becomes Malformed
 * and keeps the kind it was meant as, so it is never taken for a file name. No host or queue is
 * contacted here.
 */
#include "platform/linux/port_target.h"

#include <cctype>

#include "platform/linux/shown_name.h"

namespace picpress {
namespace {

constexpr char kSocketScheme[] = "socket://";
constexpr char kCupsScheme[] = "cups:";
constexpr size_t kLongestQueueName = 127;  // the scheduler refuses longer names

bool StartsWithScheme(const std::string& setting, const std::string& scheme) {
  if (setting.size() < scheme.size()) return false;
  // Only the setting is lowered, so `scheme` must be lower case already. The cast keeps bytes
  // above 127 from reaching tolower as negative values.
  for (size_t i = 0; i < scheme.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(setting[i])) != scheme[i]) return false;
  return true;
}

PortTarget Malformed(PortTargetKind meant, const std::string& problem) {
  PortTarget target;
  target.kind = PortTargetKind::Malformed;
  target.meant = meant;
  target.problem = problem;
  return target;
}

bool ReadPort(const std::string& digits, uint16_t& port) {
  // Five digits at most keep the value at or below 99999, so it cannot overflow before the range
  // test. "00080" reads as 80; `port` is written only on success.
  if (digits.empty() || digits.size() > 5) return false;
  unsigned long value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
  }
  if (value == 0 || value > 65535) return false;
  port = static_cast<uint16_t>(value);
  return true;
}

bool HostCharacter(char c, bool bracketed) {
  if (std::isalnum(static_cast<unsigned char>(c)) || c == '.') return true;
  return bracketed ? c == ':' || c == '%' : c == '-' || c == '_';
}

PortTarget ParseNetworkPrinter(const std::string& setting) {
  const std::string usage = " (socket://HOST or socket://HOST:PORT)";
  // sizeof counts the closing null, hence the minus one: nine characters are skipped.
  std::string rest = setting.substr(sizeof kSocketScheme - 1);
  // A device URI copied from CUPS may end in a slash; nothing may follow it.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  PortTarget target;
  target.kind = PortTargetKind::NetworkPrinter;
  const bool bracketed = !rest.empty() && rest.front() == '[';
  // An IPv6 address contains colons, so it needs brackets to be told from the port.
  // "[fe80::1]:9101" has its ] at index 8, which gives host "fe80::1" and remainder ":9101".
  size_t hostEnd = bracketed ? rest.find(']') : rest.find(':');
  if (bracketed && hostEnd == std::string::npos)
    return Malformed(PortTargetKind::NetworkPrinter, "no ] after the IPv6 address" + usage);
  target.host = bracketed ? rest.substr(1, hostEnd - 1) : rest.substr(0, hostEnd);
  std::string after = hostEnd == std::string::npos ? "" : rest.substr(bracketed ? hostEnd + 1 : hostEnd);
  if (target.host.empty()) return Malformed(PortTargetKind::NetworkPrinter, "no host" + usage);
  for (char c : target.host)
    if (!HostCharacter(c, bracketed))
      return Malformed(PortTargetKind::NetworkPrinter, "\"" + target.host + "\" is no host" + usage);
  // Without a port the target keeps its default, kAppSocketPort.
  if (after.empty()) return target;
  if (after.front() != ':')
    return Malformed(PortTargetKind::NetworkPrinter, "\"" + after + "\" after the host" + usage);
  if (!ReadPort(after.substr(1), target.port))
    return Malformed(PortTargetKind::NetworkPrinter,
                     "\"" + after.substr(1) + "\" is no port (1 to 65535)" + usage);
  return target;
}

PortTarget ParseCupsQueue(const std::string& setting) {
  PortTarget target;
  target.kind = PortTargetKind::CupsQueue;
  target.queue = setting.substr(sizeof kCupsScheme - 1);
  // No name is the default destination, as lp takes it.
  if (target.queue.empty()) return target;
  if (target.queue.size() > kLongestQueueName)
    return Malformed(PortTargetKind::CupsQueue, "a queue name longer than 127 characters");
  for (char c : target.queue) {
    unsigned char u = static_cast<unsigned char>(c);
    // Compared as unsigned, bytes above 127 pass, so a UTF-8 name is accepted; as negative chars
    // they would count as control characters.
    if (u <= ' ' || u == 127 || c == '/' || c == '\\' || c == '#' || c == '?' || c == '\'' || c == '"')
      return Malformed(
          PortTargetKind::CupsQueue,
          "\"" + ShownName(target.queue) + "\" is no CUPS queue name (no blanks, / \\ # ? or quotes)");
  }
  return target;
}

}  // namespace

PortTarget ParsePortTarget(const std::string& setting) {
  if (StartsWithScheme(setting, kSocketScheme)) return ParseNetworkPrinter(setting);
  if (StartsWithScheme(setting, kCupsScheme)) return ParseCupsQueue(setting);
  PortTarget target;
  target.path = setting;
  return target;
}

std::string NetworkPrinterName(const std::string& host, uint16_t port) {
  // Only an IPv6 address has a colon in it; the brackets keep its last group from reading as the
  // port.
  const bool v6 = host.find(':') != std::string::npos;
  return (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace picpress
