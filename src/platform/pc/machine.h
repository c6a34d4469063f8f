#pragma once
// The PC as plain data: text-mode video memory, cursor, video mode, BIOS data area.
// Every screen routine works on this one model; hosts only show it.
#include <array>
#include <cstdint>

namespace picpress {

constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;
constexpr int kRowBytes = kScreenColumns * 2;
constexpr int kPageBytes = kRowBytes * kScreenRows;

// The attribute of a blank cell and of the console's text: light grey on black.
constexpr uint8_t kNormalAttribute = 0x07;

constexpr uint16_t kMonoSegment = 0xB000;
constexpr uint16_t kColourSegment = 0xB800;

// The display adapter the machine plays. Ega stands for EGA and every later colour adapter.
enum class Adapter { Mda, Cga, Ega };

// Offsets within the BIOS data area at 0040:0000.
constexpr uint16_t kBiosParallelTable = 0x08;  // 0000:0408, LPT1 first
constexpr uint16_t kBiosCrtPortLow = 0x63;     // 0040:0063

// The bits of a printer port's status register (its base + 1).
constexpr uint8_t kPrinterNotBusy = 0x80;
constexpr uint8_t kPrinterPaperOut = 0x20;
constexpr uint8_t kPrinterSelected = 0x10;
constexpr uint8_t kPrinterNoError = 0x08;  // the error line, 1 when the printer reports no error

struct VideoState {
  Adapter adapter = Adapter::Ega;
  uint8_t mode = 3;  // BIOS video mode: 2, 3 or 7 are 80-column text
  uint8_t page = 0;
  // Page 0 of the adapter's own segment (0xB000 for Mda, 0xB800 otherwise).
  std::array<uint8_t, kPageBytes> memory{};
  // Where an access to the other segment lands: memory that no adapter shows.
  std::array<uint8_t, kPageBytes> unseen{};
  int cursorRow = 0;     // 0-based, as the video services count
  int cursorColumn = 0;  // 0-based; 80 means a line was just filled
  uint8_t cursorStart = 6;
  uint8_t cursorEnd = 7;
  // CGA status port 0x3DA bit 0: the scripted machine advances a retrace cycle on every read.
  uint32_t statusReads = 0;
  uint32_t retraceAccesses = 0;  // accesses made under the retrace rule (for tests)

  uint16_t Segment() const { return adapter == Adapter::Mda ? kMonoSegment : kColourSegment; }
  bool CursorHidden() const { return (cursorStart & 0x20) != 0; }
};

// Blanks rows [first, first + count) of page 0: spaces in the normal attribute, as the BIOS
// clears and scrolls them.
inline void BlankRows(VideoState& v, int first, int count) {
  for (int i = first * kRowBytes; i < (first + count) * kRowBytes; i += 2) {
    v.memory[i] = ' ';
    v.memory[i + 1] = kNormalAttribute;
  }
}
inline void BlankPage(VideoState& v) {
  BlankRows(v, 0, kScreenRows);
}

struct Machine {
  VideoState video;
  std::array<uint8_t, 256> biosData{};  // 0040:0000 .. 0040:00FF
  bool consoleStarted = false;          // the first-output rule has run

  uint16_t BiosWord(uint16_t offset) const {
    return static_cast<uint16_t>(biosData[offset & 0xFF] | (biosData[(offset + 1) & 0xFF] << 8));
  }
  void SetBiosWord(uint16_t offset, uint16_t value) {
    biosData[offset & 0xFF] = static_cast<uint8_t>(value & 0xFF);
    biosData[(offset + 1) & 0xFF] = static_cast<uint8_t>(value >> 8);
  }
};

}  // namespace picpress
