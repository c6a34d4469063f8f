#pragma once
// The words of `picpress ports`: each port, what it maps to and its state as the port check
// sees it, so that a user setting up a printer sees why "Printer off!..." appears.
#include <cstdint>
#include <string>

#include "platform/linux/cups_queue.h"
#include "platform/linux/printer_ports.h"

namespace picpress {

// What a status byte's lines say, for one that does not pass: "busy, out of paper, offline,
// error" (the busy line is inverted: bit 7 set means not busy).
std::string ExplainPrinterStatus(uint8_t status);
// What a port stands for and its state: "/dev/lp0 (parallel-port printer): ready".
std::string DescribePort(const PortCondition& condition);
// One port on one line: "LPT1: " and its description.
std::string PortLine(const PortCondition& condition);
// Every listed port, a line each.
std::string PortListing(const LinuxPrinterPorts& ports);
// The queues of the CUPS scheduler, a line each, as a port mapped to one would be described:
// "cups:office (CUPS queue, the default destination): ready"; one line saying why when the
// scheduler could not be asked, one saying so when it has none.
std::string CupsListing(const CupsQueueList& list);

}  // namespace picpress
