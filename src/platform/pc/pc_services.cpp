#include "platform/pc/pc_services.h"

#include <algorithm>

namespace picpress {
namespace {

uint8_t* VideoByte(Pc& pc, uint16_t segment, uint16_t offset) {
  VideoState& v = pc.machine.video;
  auto& page = segment == v.Segment() ? v.memory : v.unseen;
  return &page[offset % kPageBytes];
}

}  // namespace

void BiosSetCursorShape(Pc& pc, uint8_t start, uint8_t end) {
  pc.machine.video.cursorStart = start;
  pc.machine.video.cursorEnd = end;
}

void BiosSetCursorPosition(Pc& pc, int row, int column) {
  pc.machine.video.cursorRow = std::clamp(row, 0, kScreenRows - 1);
  pc.machine.video.cursorColumn = std::clamp(column, 0, kScreenColumns - 1);
}

void BiosReadCursorPosition(const Pc& pc, int& row, int& column) {
  row = pc.machine.video.cursorRow;
  column =
      pc.machine.video.cursorColumn < kScreenColumns ? pc.machine.video.cursorColumn : kScreenColumns - 1;
}

uint8_t BiosVideoMode(const Pc& pc) {
  return pc.machine.video.mode;
}

uint8_t BiosEgaInformation(const Pc& pc, uint8_t bl) {
  // An EGA or later answers with its memory size in BL (0 to 3); older adapters leave BL alone.
  return pc.machine.video.adapter == Adapter::Ega ? 3 : bl;
}

uint8_t PeekBios(const Pc& pc, uint16_t offset) {
  return pc.machine.biosData[offset & 0xFF];
}

uint8_t PeekVideo(Pc& pc, uint16_t segment, uint16_t offset) {
  return *VideoByte(pc, segment, offset);
}

void PokeVideo(Pc& pc, uint16_t segment, uint16_t offset, uint8_t value) {
  *VideoByte(pc, segment, offset) = value;
}

void RescanPrinterPorts(Pc& pc) {
  pc.host.ScanPrinterPorts(pc.machine);
}

uint8_t InPort(Pc& pc, uint16_t port) {
  VideoState& v = pc.machine.video;
  if (port == kCgaStatusPort) {
    // A retrace cycle of four reads: two with the retrace bit clear, then two with it set.
    // Every adapter cycles and every look is counted, so a routine that waits where it need
    // not shows in a test instead of hanging it.
    uint32_t phase = v.statusReads++ % 4;
    return phase >= 2 ? kCgaRetraceBit : 0;
  }
  return pc.host.ReadPrinterStatus(static_cast<uint16_t>(port - 1));
}

}  // namespace picpress
