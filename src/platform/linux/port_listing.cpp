/*
 * Turns the port check's findings into lines of text. A listing asks the ports object for its
 * ports, inspects each one and hands the resulting condition on to be described; the CUPS listing
 * works from a list already fetched. Nothing is cached here, so every listing shows the state at
 * that moment.
 */
#include "platform/linux/port_listing.h"

#include <cstdio>

#include "platform/linux/shown_name.h"

namespace picpress {
namespace {

std::string StatusByte(uint8_t status) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", status);
  return text;
}

}  // namespace

std::string ExplainPrinterStatus(uint8_t status) {
  std::string words;
  // The separator goes in front of every word but the first. A status of 0x00 gives "busy,
  // offline, error": three lines report trouble when clear, and only paper-out does when set.
  auto add = [&words](const char* word) { words += (words.empty() ? "" : ", ") + std::string(word); };
  if ((status & kPrinterNotBusy) == 0) add("busy");
  if ((status & kPrinterPaperOut) != 0) add("out of paper");
  if ((status & kPrinterSelected) == 0) add("offline");
  if ((status & kPrinterNoError) == 0) add("error");
  return words;
}

std::string DescribePort(const PortCondition& c) {
  const std::string name = std::string("LPT") + c.port;
  // What names a queue or a host comes from outside: its control characters are not sent raw.
  std::string line = (c.remote ? ShownName(c.path) : c.path) + " (" + c.kind;
  if (c.mapped) line += ", from PICPRESS_" + name;
  line += "): ";
  switch (c.state) {
    case PortState::Ready:
      line += "ready";
      if (!c.note.empty()) line += ", but it " + c.note;
      break;
    case PortState::NotReady:
      line += "not ready: ";
      // A remote target has no status lines to decode, so its reason stands alone.
      if (c.remote) {
        line += c.reason;
        break;
      }
      // The reason is filled only when the system refused a call; a driver that answered is
      // described by its status byte alone.
      if (!c.reason.empty()) line += c.reason + ", ";
      line += "status " + StatusByte(c.status) + " (" + ExplainPrinterStatus(c.status) + ")";
      break;
    case PortState::NotFound:
      line += "not found: " + c.reason;
      if (!c.mapped) line += " (a USB printer is /dev/usb/lpN: PICPRESS_" + name + " can name it)";
      break;
    case PortState::PermissionDenied:
      line += "permission denied: the device belongs to the group " + c.group +
              "; join it (sudo usermod -aG " + c.group + " $USER) and log in again";
      break;
    case PortState::BadSetting:
      line += "not understood: " + c.reason;
      break;
    case PortState::NoPrinterPort:
      line += "no printer port: only LPT1 to LPT4 have one, so the port check never passes";
      break;
  }
  return line;
}

std::string PortLine(const PortCondition& c) {
  return std::string("LPT") + c.port + ": " + DescribePort(c);
}

std::string PortListing(const LinuxPrinterPorts& ports) {
  std::string listing;
  // Inspect does the real check, so a port mapped to a network printer can hold the listing up for
  // the connect bound.
  for (char port : ports.ListedPorts()) listing += PortLine(ports.Inspect(port)) + "\n";
  return listing;
}

std::string CupsListing(const CupsQueueList& list) {
  // A failed query is told apart from an empty list, so this test comes first.
  if (!list.why.empty()) return "CUPS queues: not listed: " + list.why + "\n";
  if (list.queues.empty()) return "CUPS queues: none\n";
  std::string listing;
  for (const CupsQueueState& q : list.queues) {
    listing += "cups:" + ShownName(q.name) + " (CUPS queue";
    if (q.name == list.defaultQueue) listing += ", the default destination";
    listing += "): " + std::string(q.ready ? "" : "not ready: ") + q.state + "\n";
  }
  return listing;
}

}  // namespace picpress
