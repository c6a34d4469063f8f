#pragma once
// Printer ports on Linux, as DOS's MODE command once mapped them: LPTn is /dev/lp(n-1);
// PICPRESS_LPTn (n the port character) maps port n to any path instead: a USB printer
// (/dev/usb/lp0), a FIFO, or a file to which each printing phase appends (made when missing);
// or to a network printer (socket://HOST[:PORT]) or a CUPS queue (cups:QUEUE), see port_target.h.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/cups_queue.h"
#include "platform/linux/network_printer.h"
#include "platform/linux/waitable_device.h"
#include "platform/pc/host.h"
#include "platform/pc/machine.h"

namespace picpress {

// The status register as the ports report it: bit 3 is the printer's error line (1 = no error).
constexpr uint8_t kPrinterStatusReady = 0xDF;     // not busy, selected, no error, paper in
constexpr uint8_t kPrinterStatusNoDevice = 0x00;  // nothing answers: error line low

// What the port check finds at a port, in the terms of a user setting a printer up.
enum class PortState {
  Ready,             // the check passes
  NotReady,          // the device answers with its error line low, or cannot be asked
  NotFound,          // no device there (for a mapped path: nor a directory to make it in)
  PermissionDenied,  // the printer device may not be opened by this user
  NoPrinterPort,     // only LPT1 to LPT4 have a BIOS table word, so the check never passes
  BadSetting,        // a network printer or a CUPS queue named in a way that cannot be read
};

struct PortCondition {
  char port = '1';
  std::string path;     // what the port stands for
  bool mapped = false;  // by PICPRESS_LPTn
  std::string kind;     // "parallel-port printer", "USB printer", "file", "FIFO", ...
  PortState state = PortState::NotFound;
  uint8_t status = 0;   // the status register as the check read it
  std::string reason;   // the system's words, where it gave any
  std::string group;    // for PermissionDenied: the group the device belongs to
  std::string note;     // for Ready: why printing may still fail (a file that cannot be written)
  bool remote = false;  // a network printer or a CUPS queue: its status byte tells nothing
};

class LinuxPrinterPorts {
 public:
  // `mapping` holds the PICPRESS_LPTn settings by port character; `reach` says how network
  // printers are reached.
  explicit LinuxPrinterPorts(std::map<char, std::string> mapping, NetworkReach reach = {});
  // Reads PICPRESS_LPT1 .. PICPRESS_LPT9 and the others from the environment; an empty
  // value leaves the port at its default device.
  static LinuxPrinterPorts FromEnvironment();

  // The Linux path behind a DOS device name such as "LPT2" (for a mapped port, its setting
  // as it is); "" when it names no port.
  std::string PathFor(const std::string& portName) const;
  // Fills the BIOS parallel-port table for LPT1..LPT4: a port's word is its usual I/O base
  // exactly when its device exists (or, for a mapped path, when the file can be made there; a
  // network printer or a queue when its setting is well formed).
  void FillPortTable(Machine& machine) const;
  // The status register of the port whose table word is `base`: the LPGETSTATUS byte of a
  // parallel or USB printer device, ready for a file, a FIFO or any other device, and
  // kPrinterStatusNoDevice when the device is missing or cannot be opened. A network printer
  // reads ready when it takes a connection within its bound, a CUPS queue when it
  // exists, accepts jobs and is not stopped.
  uint8_t ReadStatus(uint16_t base) const;
  // Opens the port's device for writing without ever waiting: a FIFO without a reader is
  // refused (ENXIO). A terminal device is put in raw mode until it is closed. Offers never
  // wait and never raise SIGPIPE; a reader that has gone is the error EPIPE. A parallel
  // printer that is offline or out of paper holds the bytes back, as a busy one does. A network
  // printer gets a connection of its own, a CUPS queue a raw job of its own, for every open.
  std::unique_ptr<OutputDevice> Open(const std::string& portName, OsError& error) const;

  // The port's path, kind and state as the port check sees it (the BIOS table word, then the
  // status register), with the reason when it does not pass.
  PortCondition Inspect(char port) const;
  // The ports worth listing: LPT1 to LPT4 and every mapped one, in order of their character.
  std::vector<char> ListedPorts() const;
  // What the jobs of a CUPS queue opened from now on are called and how many copies CUPS makes.
  void SetCupsJob(const CupsJobSettings& job) { cupsJob_ = job; }
  // A network printer's lookup and connection give up once the interruption comes (an ending
  // signal, Ctrl-C).
  void CutShortBy(Interruption interruption) { reach_.interruption = std::move(interruption); }

 private:
  bool Mapped(char port) const { return mapping_.count(port) != 0; }
  // The device exists, or a mapped file can be made in an existing directory.
  bool Present(char port, const std::string& path) const;

  std::map<char, std::string> mapping_;
  CupsJobSettings cupsJob_;
  NetworkReach reach_;
};

}  // namespace picpress
