#include "platform/terminal/colours.h"

namespace picpress {
namespace {

// PC order: black, blue, green, cyan, red, magenta, brown, grey. Curses order: black, red,
// green, yellow, blue, magenta, cyan, white.
constexpr int kCursesOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Foreground 7 on background 0 falls on pair 0, the one pair that needs no set-up.
int PairNumber(int foreground, int background, int paletteSize) {
  return background * paletteSize + (foreground ^ 7);
}

}  // namespace

int PaletteSize(int colours, int pairs) {
  if (colours >= 16 && pairs >= 8 * 16) return 16;
  if (colours >= 8 && pairs >= 8 * 8) return 8;
  return 0;
}

int CursesColour(int pcColour, int paletteSize) {
  int base = kCursesOf[pcColour & 7];
  return (pcColour & 8) != 0 && paletteSize >= 16 ? base + 8 : base;
}

std::vector<ColourPair> ColourPairs(int paletteSize) {
  std::vector<ColourPair> pairs;
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < paletteSize; ++fg)
      pairs.push_back(
          {PairNumber(fg, bg, paletteSize), CursesColour(fg, paletteSize), CursesColour(bg, paletteSize)});
  return pairs;
}

CellLook ColourLook(uint8_t attribute, int paletteSize) {
  if (paletteSize == 0) return MonoLook(attribute);
  int fg = attribute & 0x0F;
  int bg = (attribute >> 4) & 7;
  CellLook look;
  if (paletteSize >= 16) {
    look.pair = PairNumber(fg, bg, paletteSize);
  } else {
    look.pair = PairNumber(fg & 7, bg, paletteSize);
    look.bold = (fg & 8) != 0;
  }
  return look;
}

CellLook MonoLook(uint8_t attribute) {
  int fg = attribute & 7;
  int bg = (attribute >> 4) & 7;
  CellLook look;
  if (fg == 0 && bg == 7) {
    look.reverse = true;
  } else if (fg == 0) {
    look.invisible = true;
  } else {
    look.underline = fg == 1;
    look.bold = (attribute & 0x08) != 0;
  }
  return look;
}

}  // namespace picpress
