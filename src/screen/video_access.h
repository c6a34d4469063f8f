#pragma once
// Direct access to text-mode video memory, page 0. On a plain colour adapter every access
// waits for a horizontal retrace, so that reading or writing the screen shows no snow.
#include <cstdint>

#include "platform/pc/pc.h"

namespace picpress {

struct VideoTarget {
  uint16_t segment = kColourSegment;
  bool monochrome = false;
  uint16_t retracePort = 0;  // 0: access at any time; the CGA status port: wait for a retrace
};

// Monochrome when the CRT controller's port byte in the BIOS data area is 0xB4.
VideoTarget VideoTargetByCrtPort(Pc& pc);
// Monochrome when the BIOS video mode is 7.
VideoTarget VideoTargetByVideoMode(Pc& pc);

// Byte offset of a cell on the 80-column page; row and column from 0.
constexpr uint16_t CellOffset(int row, int column) {
  return static_cast<uint16_t>(row * kRowBytes + column * 2);
}

// A cell as one word: the character in the low byte, the attribute in the high byte.
constexpr uint16_t MakeCell(uint8_t character, uint8_t attribute) {
  return static_cast<uint16_t>(character | (attribute << 8));
}
constexpr uint8_t CellCharacter(uint16_t cell) {
  return static_cast<uint8_t>(cell & 0xFF);
}
constexpr uint8_t CellAttribute(uint16_t cell) {
  return static_cast<uint8_t>(cell >> 8);
}

// With a retrace port: lets a retrace under way pass, then waits for the next one to begin.
// The single access that follows belongs to that retrace (interrupts would stay off until it
// is done; this machine has none to disable). Without a retrace port it returns at once.
void WaitRetrace(Pc& pc, const VideoTarget& target);

// Each of these is one access under the retrace rule.
void PutCell(Pc& pc, const VideoTarget& target, uint16_t offset, uint16_t cell);
void PutByte(Pc& pc, const VideoTarget& target, uint16_t offset, uint8_t value);
uint16_t GetCell(Pc& pc, const VideoTarget& target, uint16_t offset);
uint8_t GetByte(Pc& pc, const VideoTarget& target, uint16_t offset);

// One end of a cell copy: a run of cells in video memory from a byte offset, or an area of
// ordinary memory.
struct CellRun {
  uint16_t offset = 0;
  uint16_t* cells = nullptr;  // null: the run is in video memory
};
constexpr CellRun VideoCells(uint16_t offset) {
  return CellRun{offset, nullptr};
}
constexpr CellRun MemoryCells(uint16_t* cells) {
  return CellRun{0, cells};
}

// Ascending copies the first cell first (a run moved towards lower offsets); descending
// copies the last cell first (a run moved towards higher offsets).
enum class MoveOrder { Ascending, Descending };

// Copies `count` cells from one run to the other, one word at a time, each word that touches
// video memory under the retrace rule. A count of 0 (or less) copies nothing.
void MoveCells(Pc& pc, const VideoTarget& target, CellRun from, CellRun to, int count, MoveOrder order);

}  // namespace picpress
