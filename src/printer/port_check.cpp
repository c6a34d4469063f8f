#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc_services.h"
#include "platform/pc/program_end.h"
#include "printer/print_pass.h"

namespace picpress {
namespace {

// Reads the port's BIOS table word and its status register. A port character that is no
// digit, or a table word of 0, names no installed port: that reads as not ready, so the user
// can connect the printer and retry, or go on.
bool PrinterReady(Pc& pc, const std::string& portName) {
  char last = portName.empty() ? '\0' : portName.back();
  if (last < '0' || last > '9') return false;
  int n = last - '0';
  uint16_t offset = static_cast<uint16_t>(kBiosParallelTable - 2 + 2 * n);
  uint16_t base = static_cast<uint16_t>(PeekBios(pc, offset) | (PeekBios(pc, offset + 1) << 8));
  if (base == 0) return false;
  return (InPort(pc, static_cast<uint16_t>(base + 1)) & kPrinterNoError) != 0;
}

}  // namespace

void CheckPrinterPort(Pc& pc, const std::string& portName) {
  for (;;) {
    // Linux printers come and go (a USB cable, a mapped file's directory): look at the devices
    // as they are now, so that connecting the printer and pressing R is enough.
    RescanPrinterPorts(pc);
    if (PrinterReady(pc, portName)) return;
    ConsoleWriteLine(pc, "Printer off!... Abort,Ignore,Retry");
    const PcKey key = WaitForKey(pc);
    if (key.IsChar('A') || key.IsChar('a')) EndProgram();
    if (!key.IsChar('R') && !key.IsChar('r')) return;
  }
}

}  // namespace picpress
