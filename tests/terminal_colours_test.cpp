// PC attributes on terminals with 16, 8 and no colours.
#include <gtest/gtest.h>

#include <set>

#include "platform/terminal/colours.h"

namespace picpress {
namespace {

// curses colour numbers
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kYellow = 3, kBlue = 4, kMagenta = 5, kCyan = 6, kWhite = 7;

TEST(TerminalColours, PaletteFollowsTheTerminal) {
  EXPECT_EQ(PaletteSize(256, 65536), 16);
  EXPECT_EQ(PaletteSize(16, 256), 16);
  EXPECT_EQ(PaletteSize(16, 64), 8);  // too few pairs for 16 foregrounds on 8 backgrounds
  EXPECT_EQ(PaletteSize(8, 64), 8);
  EXPECT_EQ(PaletteSize(8, 32), 0);
  EXPECT_EQ(PaletteSize(0, 0), 0);
}

TEST(TerminalColours, PcColoursInCursesOrder) {
  const int expected[16] = {kBlack,   kBlue,        kGreen,      kCyan,     kRed,       kMagenta,
                            kYellow,  kWhite,       8 + kBlack,  8 + kBlue, 8 + kGreen, 8 + kCyan,
                            8 + kRed, 8 + kMagenta, 8 + kYellow, 8 + kWhite};
  for (int pc = 0; pc < 16; ++pc) {
    EXPECT_EQ(CursesColour(pc, 16), expected[pc]) << pc;
    EXPECT_EQ(CursesColour(pc, 8), expected[pc] & 7) << pc;
  }
}

// Every attribute's pair must have that attribute's colours, pair numbers must be distinct and
// fit the terminal's pairs, and grey on black must be pair 0 (the one that needs no set-up).
TEST(TerminalColours, PairsCarryTheAttributesColours) {
  for (int palette : {16, 8}) {
    std::vector<ColourPair> pairs = ColourPairs(palette);
    EXPECT_EQ(pairs.size(), static_cast<size_t>(8 * palette));
    std::set<int> numbers;
    for (const ColourPair& p : pairs) {
      EXPECT_TRUE(numbers.insert(p.number).second) << p.number;
      EXPECT_GE(p.number, 0);
      EXPECT_LT(p.number, 8 * palette);
    }
    for (int attribute = 0; attribute < 256; ++attribute) {
      CellLook look = ColourLook(static_cast<uint8_t>(attribute), palette);
      auto pair = std::find_if(pairs.begin(), pairs.end(),
                               [&](const ColourPair& p) { return p.number == look.pair; });
      ASSERT_NE(pair, pairs.end()) << attribute;
      int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;  // bit 7 (blink) is not shown
      EXPECT_EQ(pair->background, CursesColour(bg, palette)) << attribute;
      if (palette == 16) {
        EXPECT_EQ(pair->foreground, CursesColour(fg, 16)) << attribute;
        EXPECT_FALSE(look.bold);
      } else {
        EXPECT_EQ(pair->foreground, CursesColour(fg & 7, 8)) << attribute;
        EXPECT_EQ(look.bold, (fg & 8) != 0) << attribute;
      }
    }
    EXPECT_EQ(ColourLook(0x07, palette).pair, 0);
  }
  // Two worked cases: bright white on blue, and yellow (bright brown) on red.
  CellLook whiteOnBlue = ColourLook(0x1F, 16);
  EXPECT_EQ(ColourLook(0x9F, 16), whiteOnBlue);  // blink bit ignored
  CellLook yellowOnRed = ColourLook(0x4E, 8);
  EXPECT_TRUE(yellowOnRed.bold);
  for (const ColourPair& p : ColourPairs(8))
    if (p.number == yellowOnRed.pair) {
      EXPECT_EQ(p.foreground, kYellow);
      EXPECT_EQ(p.background, kRed);
    }
}

TEST(TerminalColours, MonochromeAttributes) {
  struct Case {
    uint8_t attribute;
    CellLook look;
  };
  const Case cases[] = {
      {0x07, {0, false, false, false, false}},  // normal
      {0x0F, {0, true, false, false, false}},   // bright
      {0x70, {0, false, true, false, false}},   // reverse
      {0x01, {0, false, false, true, false}},   // underline
      {0x09, {0, true, false, true, false}},    // bright underline
      {0x00, {0, false, false, false, true}},   // invisible
      {0x87, {0, false, false, false, false}},  // blink not shown
  };
  for (const Case& c : cases) EXPECT_EQ(MonoLook(c.attribute), c.look) << std::hex << int(c.attribute);
  EXPECT_EQ(ColourLook(0x70, 0), MonoLook(0x70));
}

}  // namespace
}  // namespace picpress
