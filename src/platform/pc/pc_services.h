#pragma once
// The BIOS and hardware services the program calls directly: interrupt 10h video services,
// video memory by segment and offset, and the I/O ports it reads.
#include <cstdint>

#include "platform/pc/pc.h"

namespace picpress {

constexpr uint16_t kCgaStatusPort = 0x3DA;
constexpr uint8_t kCgaRetraceBit = 0x01;  // 1 while a horizontal retrace is under way

// INT 10h function 01h: cursor start and end scan lines; a start line with bit 5 set hides it.
void BiosSetCursorShape(Pc& pc, uint8_t start, uint8_t end);
// INT 10h function 02h and 03h on page 0; row and column from 0.
void BiosSetCursorPosition(Pc& pc, int row, int column);
void BiosReadCursorPosition(const Pc& pc, int& row, int& column);
// INT 10h function 0Fh.
uint8_t BiosVideoMode(const Pc& pc);
// INT 10h function 12h with BL = 10h: the BL that comes back (unchanged, 0x10, on a CGA or MDA).
uint8_t BiosEgaInformation(const Pc& pc, uint8_t bl);

// Bytes of the BIOS data area at 0040:offset (the parallel-port table at 0000:0408 is 0040:0008).
uint8_t PeekBios(const Pc& pc, uint16_t offset);

// Video memory: page 0 of segment 0xB000 or 0xB800. Only the adapter's own segment is shown.
uint8_t PeekVideo(Pc& pc, uint16_t segment, uint16_t offset);
void PokeVideo(Pc& pc, uint16_t segment, uint16_t offset, uint8_t value);

// Reads the parallel-port table anew from the devices present now.
void RescanPrinterPorts(Pc& pc);

// One byte from an I/O port: the CGA status port, or a printer's status register at base + 1.
uint8_t InPort(Pc& pc, uint16_t port);

}  // namespace picpress
