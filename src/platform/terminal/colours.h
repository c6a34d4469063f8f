#pragma once
// PC text attributes on a terminal: foreground in the low nibble, background in bits 4 to 6,
// bit 3 bright; the blink bit 7 is not shown. A terminal with 16 colours shows the bright
// colours themselves, one with 8 shows them bold; one without colours plays the monochrome
// adapter (normal, bright, underline, reverse, invisible).
#include <cstdint>
#include <vector>

namespace picpress {

// How one attribute byte is drawn.
struct CellLook {
  int pair = 0;  // colour pair number; 0 on a terminal without colours
  bool bold = false;
  bool reverse = false;
  bool underline = false;
  bool invisible = false;  // the cell shows as a blank
  friend bool operator==(const CellLook&, const CellLook&) = default;
};

struct ColourPair {
  int number = 0;
  int foreground = 0;  // curses colour numbers
  int background = 0;
};

// 16 or 8 colours to draw with, or 0 for none, from the terminal's colours and colour pairs.
int PaletteSize(int colours, int pairs);
// The curses colour of PC colour 0..15 (PC blue is 1, curses blue is 4).
int CursesColour(int pcColour, int paletteSize);
// Every colour pair the palette uses; pair 0 is grey on black (PC attribute 0x07).
std::vector<ColourPair> ColourPairs(int paletteSize);
CellLook ColourLook(uint8_t attribute, int paletteSize);
CellLook MonoLook(uint8_t attribute);

}  // namespace picpress
