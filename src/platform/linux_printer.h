#pragma once
// Printer ports on Linux, as DOS's MODE command once mapped them: LPTn is /dev/lp(n-1);
// PICPRESS_LPTn (n the port character) maps port n to any path instead: a USB printer, a
// FIFO, or a file to which each printing phase appends.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "platform/host.h"
#include "platform/machine.h"

namespace picpress {

class LinuxPrinterPorts {
 public:
  // `mapping` holds the PICPRESS_LPTn settings by port character.
  explicit LinuxPrinterPorts(std::map<char, std::string> mapping);
  // Reads PICPRESS_LPT1 .. PICPRESS_LPT9 and the others from the environment.
  static LinuxPrinterPorts FromEnvironment();

  // The Linux path behind a DOS device name such as "LPT2"; "" when it names no port.
  std::string PathFor(const std::string& portName) const;
  // Fills the BIOS parallel-port table: a port's word is non-zero exactly when its device exists.
  void PowerOn(Machine& machine) const;
  // The status register of the port whose table word is `base`.
  uint8_t ReadStatus(uint16_t base) const;
  std::unique_ptr<OutputDevice> Open(const std::string& portName, OsError& error) const;

 private:
  std::map<char, std::string> mapping_;
};

}  // namespace picpress
