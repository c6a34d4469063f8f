#include "screen/video_access.h"

#include "platform/pc/pc_services.h"

namespace picpress {
namespace {

constexpr uint8_t kMonochromeCrtPortLow = 0xB4;  // CRT controller at 0x3B4
constexpr uint8_t kEgaInformationRequest = 0x10;

// Colour: an EGA or later answers the information request by changing BL and needs no
// waiting; a CGA leaves BL alone and gets the retrace rule.
VideoTarget ColourTarget(Pc& pc) {
  VideoTarget target;
  target.segment = kColourSegment;
  target.monochrome = false;
  bool ega = BiosEgaInformation(pc, kEgaInformationRequest) != kEgaInformationRequest;
  target.retracePort = ega ? 0 : kCgaStatusPort;
  return target;
}

VideoTarget MonochromeTarget() {
  return VideoTarget{kMonoSegment, true, 0};
}

bool RetraceBit(Pc& pc, const VideoTarget& target) {
  return (InPort(pc, target.retracePort) & kCgaRetraceBit) != 0;
}

// The access of the retrace is over: interrupts would be enabled again here.
void EndAccess(Pc& pc, const VideoTarget& target) {
  if (target.retracePort != 0) ++pc.machine.video.retraceAccesses;
}

void WriteWord(Pc& pc, const VideoTarget& target, uint16_t offset, uint16_t cell) {
  PokeVideo(pc, target.segment, offset, CellCharacter(cell));
  PokeVideo(pc, target.segment, static_cast<uint16_t>(offset + 1), CellAttribute(cell));
}

uint16_t ReadWord(Pc& pc, const VideoTarget& target, uint16_t offset) {
  uint8_t character = PeekVideo(pc, target.segment, offset);
  uint8_t attribute = PeekVideo(pc, target.segment, static_cast<uint16_t>(offset + 1));
  return MakeCell(character, attribute);
}

// One cell of a copy; a word within ordinary memory needs no retrace.
void MoveOneCell(Pc& pc, const VideoTarget& target, CellRun from, CellRun to, int index) {
  const uint16_t step = static_cast<uint16_t>(index * 2);
  const bool touchesVideo = from.cells == nullptr || to.cells == nullptr;
  if (touchesVideo) WaitRetrace(pc, target);
  uint16_t cell =
      from.cells ? from.cells[index] : ReadWord(pc, target, static_cast<uint16_t>(from.offset + step));
  if (to.cells)
    to.cells[index] = cell;
  else
    WriteWord(pc, target, static_cast<uint16_t>(to.offset + step), cell);
  if (touchesVideo) EndAccess(pc, target);
}

}  // namespace

VideoTarget VideoTargetByCrtPort(Pc& pc) {
  if (PeekBios(pc, kBiosCrtPortLow) == kMonochromeCrtPortLow) return MonochromeTarget();
  return ColourTarget(pc);
}

VideoTarget VideoTargetByVideoMode(Pc& pc) {
  if (BiosVideoMode(pc) == 7) return MonochromeTarget();
  return ColourTarget(pc);
}

void WaitRetrace(Pc& pc, const VideoTarget& target) {
  if (target.retracePort == 0) return;
  while (RetraceBit(pc, target)) {
  }
  // Interrupts off from here to the end of the access, so that it falls in this retrace.
  while (!RetraceBit(pc, target)) {
  }
}

void PutCell(Pc& pc, const VideoTarget& target, uint16_t offset, uint16_t cell) {
  WaitRetrace(pc, target);
  WriteWord(pc, target, offset, cell);
  EndAccess(pc, target);
}

void PutByte(Pc& pc, const VideoTarget& target, uint16_t offset, uint8_t value) {
  WaitRetrace(pc, target);
  PokeVideo(pc, target.segment, offset, value);
  EndAccess(pc, target);
}

uint16_t GetCell(Pc& pc, const VideoTarget& target, uint16_t offset) {
  WaitRetrace(pc, target);
  uint16_t cell = ReadWord(pc, target, offset);
  EndAccess(pc, target);
  return cell;
}

uint8_t GetByte(Pc& pc, const VideoTarget& target, uint16_t offset) {
  WaitRetrace(pc, target);
  uint8_t value = PeekVideo(pc, target.segment, offset);
  EndAccess(pc, target);
  return value;
}

void MoveCells(Pc& pc, const VideoTarget& target, CellRun from, CellRun to, int count, MoveOrder order) {
  if (order == MoveOrder::Ascending) {
    for (int i = 0; i < count; ++i) MoveOneCell(pc, target, from, to, i);
  } else {
    for (int i = count - 1; i >= 0; --i) MoveOneCell(pc, target, from, to, i);
  }
}

}  // namespace picpress
