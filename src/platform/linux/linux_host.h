#pragma once
// What every host on Linux shares: its clock, DOS files and directories on Linux's, free memory
// and disk, and the printer ports of the PICPRESS_LPTn mapping. The terminal host and the
// command line's host add their keyboard, screen and printer waits on top.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/directory.h"
#include "platform/linux/files.h"
#include "platform/linux/free_memory.h"
#include "platform/linux/printer_ports.h"
#include "platform/linux/steady_clock.h"
#include "platform/pc/host.h"

namespace picpress {

class LinuxHost : public Host {
 public:
  explicit LinuxHost(LinuxPrinterPorts ports) : ports_(std::move(ports)) {}

  const Clock& SystemClock() const override { return clock_; }
  std::string CurrentDirectory() override { return LinuxCurrentDirectory(); }
  bool ListDirectory(const std::string& path, std::vector<DirectoryEntry>& entries, OsError& error) override {
    return LinuxListDirectory(path, entries, error);
  }
  std::unique_ptr<InputFile> OpenInputFile(const std::string& path, OsError& error) override {
    return LinuxOpenInputFile(path, error);
  }
  uint64_t FreeDiskBytes() override { return LinuxFreeDiskBytes(); }
  int64_t FreeMemoryBytes() override { return LinuxFreeMemoryBytes(); }
  void ScanPrinterPorts(Machine& machine) override { ports_.FillPortTable(machine); }
  uint8_t ReadPrinterStatus(uint16_t base) override { return ports_.ReadStatus(base); }

 protected:
  SteadyClock clock_;
  LinuxPrinterPorts ports_;
};

}  // namespace picpress
