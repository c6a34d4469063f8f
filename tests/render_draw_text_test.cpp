// DrawText: glyph dots spread to the text size, joined by strokes, clipped to the raster.
#include <gtest/gtest.h>

#include "render/draw_text.h"
#include "render_test_support.h"

namespace picpress::test {
namespace {

class DrawTextTest : public ::testing::Test {
 protected:
  void SetUp() override { FillGlyphTable(glyphs); }
  DotSet Drawn(int xDots, int yDots, const std::string& text, int X, int Y, float s, bool vertical = false) {
    PageRaster r = SmallRaster(xDots, yDots);
    DrawText(r, glyphs, text, static_cast<int16_t>(X), static_cast<int16_t>(Y), s, vertical);
    return SetDots(r);
  }
  static DotSet Row(int y, int fromX, int toX, int step = 1) {
    DotSet d;
    for (int x = fromX; x <= toX; x += step) d.insert({x, y});
    return d;
  }
  static DotSet Diagonal(int x, int y, int n, int dy) {
    DotSet d;
    for (int m = 0; m < n; ++m) d.insert({x + m, y + m * dy});
    return d;
  }
  GlyphTable glyphs;
};

TEST_F(DrawTextTest, DashSlashAndBackslashAtSizeTwo) {
  EXPECT_EQ(Drawn(200, 200, "-", 100, 50, 2.0f), Row(62, 102, 110));
  EXPECT_EQ(Drawn(200, 200, "/", 0, 0, 2.0f), Diagonal(2, 8, 9, +1));
  EXPECT_EQ(Drawn(200, 200, "\\", 0, 0, 2.0f), Diagonal(2, 16, 9, -1));
  // The second character starts 6 s further on, at 112.
  DotSet two = Row(62, 102, 110);
  for (const Dot& d : Row(62, 114, 122)) two.insert(d);
  EXPECT_EQ(Drawn(200, 200, "--", 100, 50, 2.0f), two);
}

TEST_F(DrawTextTest, CapitalAAtSizeOneIsItsSixteenGlyphDots) {
  // Column and row of every dot of the glyph picture, drawn at anchor (10, 10).
  const int cells[][2] = {{3, 9}, {2, 8}, {4, 8}, {1, 7}, {5, 7}, {1, 6}, {5, 6}, {1, 5},
                          {2, 5}, {3, 5}, {4, 5}, {5, 5}, {1, 4}, {5, 4}, {1, 3}, {5, 3}};
  DotSet expected;
  for (const auto& c : cells) expected.insert({10 + c[0], 10 + c[1]});
  EXPECT_EQ(Drawn(100, 100, "A", 10, 10, 1.0f), expected);
}

TEST_F(DrawTextTest, BelowSizeOneNoStrokesAndDotsMayCoincide) {
  // Glyph dots at 100.5, 101, 101.5, 102, 102.5, rounded half to even.
  EXPECT_EQ(Drawn(200, 200, "-", 100, 50, 0.5f), (DotSet{{100, 53}, {101, 53}, {102, 53}}));
}

TEST_F(DrawTextTest, CodesWithoutGlyphAreSpaces) {
  EXPECT_EQ(Drawn(200, 200, "\x09-", 100, 50, 2.0f), Row(62, 114, 122));
  EXPECT_EQ(Drawn(200, 200, "\xC8-", 100, 50, 2.0f), Row(62, 114, 122));
  EXPECT_EQ(Drawn(200, 200, "", 100, 50, 2.0f), DotSet{});
}

// Three spaces at s = 1.3 put the next cell at Nearest(23.4) = 23, not at 3 x Nearest(7.8).
TEST_F(DrawTextTest, AdvanceIsRecomputedFromTheStart) {
  EXPECT_EQ(Drawn(200, 200, "   .", 0, 0, 1.3f), (DotSet{{26, 4}, {27, 4}, {26, 5}, {27, 5}}));
}

TEST_F(DrawTextTest, VerticalText) {
  // X becomes 100 + 18; glyph row 6 lies at 118 - 12, the characters run up in Y.
  EXPECT_EQ(Drawn(200, 200, "-", 100, 50, 2.0f, true), (DotSet{{106, 52},
                                                               {106, 53},
                                                               {106, 54},
                                                               {106, 55},
                                                               {106, 56},
                                                               {106, 57},
                                                               {106, 58},
                                                               {106, 59},
                                                               {106, 60}}));
  // The top row of "A" (row 9) and the descender row 1 of "g": X = 40 and X = 64 after X = 67.
  DotSet ag = Drawn(200, 200, "Ag", 40, 20, 3.0f, true);
  ASSERT_FALSE(ag.empty());
  int minX = 1000, maxX = -1;
  for (const Dot& d : ag) {
    minX = std::min(minX, d.first);
    maxX = std::max(maxX, d.first);
  }
  EXPECT_EQ(minX, 40);
  EXPECT_EQ(maxX, 64);
}

TEST_F(DrawTextTest, ClippedAtTheRasterEdgesInclusive) {
  EXPECT_EQ(Drawn(105, 200, "-", 100, 50, 2.0f), Row(62, 102, 105));
  EXPECT_EQ(Drawn(200, 62, "-", 100, 50, 2.0f), Row(62, 102, 110));
  EXPECT_EQ(Drawn(200, 61, "-", 100, 50, 2.0f), DotSet{});
  EXPECT_EQ(Drawn(200, 200, "-", -5, 50, 2.0f), Row(62, 0, 5));
  EXPECT_EQ(Drawn(200, 200, "-", 100, -70, 2.0f), DotSet{});
}

TEST_F(DrawTextTest, PositionBeyondSixteenBitsIsOverflow) {
  PageRaster r = SmallRaster(100, 100);
  auto end = EndOf([&] { DrawText(r, glyphs, "AAAAAAAAAA", 0, 0, 600.0f, false); });
  ASSERT_TRUE(end);
  EXPECT_EQ(end->fatalNumber, 6);
}

}  // namespace
}  // namespace picpress::test
