// The built-in font: its words decoded into glyph pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "render/glyph_table.h"

namespace picpress::test {
namespace {

// Rows 9 (top) to 1 of a glyph, '#' for a dot: dot t = 9 (c - 1) + (r - 1) is bit t MOD 15
// of word t \ 15.
std::vector<std::string> Picture(const GlyphTable& g, int code) {
  std::vector<std::string> rows(9, ".....");
  for (int c = 1; c <= 5; ++c)
    for (int r = 1; r <= 9; ++r) {
      int t = 9 * (c - 1) + (r - 1);
      if (g.words[code][t / 15] & (1u << (t % 15))) rows[9 - r][c - 1] = '#';
    }
  return rows;
}

bool RowHasDot(const std::vector<std::string>& pic, int r) {
  return pic[9 - r].find('#') != std::string::npos;
}

class GlyphTableTest : public ::testing::Test {
 protected:
  void SetUp() override { FillGlyphTable(g); }
  GlyphTable g;
};

TEST_F(GlyphTableTest, CapitalAIsTheWorkedExample) {
  EXPECT_EQ(g.words['A'][0], 0x207C);
  EXPECT_EQ(g.words['A'][1], 0x0882);
  EXPECT_EQ(g.words['A'][2], 0x1F12);
  std::vector<std::string> expected = {"..#..", ".#.#.", "#...#", "#...#", "#####",
                                       "#...#", "#...#", ".....", "....."};
  EXPECT_EQ(Picture(g, 'A'), expected);
}

TEST_F(GlyphTableTest, ExclamationAndGAndSpace) {
  std::vector<std::string> bang = {"..#..", "..#..", "..#..", "..#..", "..#..",
                                   ".....", "..#..", ".....", "....."};
  EXPECT_EQ(Picture(g, '!'), bang);
  EXPECT_EQ(g.words['!'][0], 0);
  EXPECT_EQ(g.words['!'][2], 0);
  std::vector<std::string> gee = Picture(g, 'g');
  EXPECT_EQ(gee[8], "####.");  // row 1
  EXPECT_EQ(gee[7], "....#");  // row 2
  for (int w = 0; w < 3; ++w) EXPECT_EQ(g.words[' '][w], 0);
  for (int code = 0; code < kFirstGlyph; ++code)
    for (int w = 0; w < 3; ++w) EXPECT_EQ(g.words[code][w], 0) << code;
}

// The font's own layout rules, checked over every glyph: they catch a mistyped word.
TEST_F(GlyphTableTest, EveryGlyphKeepsToItsCell) {
  const std::string descenders = ",;gjpqy_";
  for (int code = kFirstGlyph; code <= kLastGlyph; ++code) {
    for (int w = 0; w < 3; ++w) EXPECT_EQ(g.words[code][w] & 0x8000, 0) << code;
    std::vector<std::string> pic = Picture(g, code);
    bool low = RowHasDot(pic, 1) || RowHasDot(pic, 2);
    EXPECT_EQ(low, descenders.find(static_cast<char>(code)) != std::string::npos) << static_cast<char>(code);
    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9')) {
      EXPECT_FALSE(low) << static_cast<char>(code);
      EXPECT_TRUE(RowHasDot(pic, 9)) << static_cast<char>(code);
      EXPECT_TRUE(RowHasDot(pic, 3)) << static_cast<char>(code);
    }
    if (code != ' ') {
      bool any = false;
      for (int r = 1; r <= 9; ++r) any = any || RowHasDot(pic, r);
      EXPECT_TRUE(any) << code;
    }
  }
  std::vector<std::string> underscore = Picture(g, '_');
  EXPECT_EQ(underscore[8], "#####");
  for (int r = 2; r <= 9; ++r) EXPECT_FALSE(RowHasDot(underscore, r));
}

// The dash lies in row 6 and the slash climbs from column 1 row 4 to column 5 row 8, as the
// drawn examples of these two characters show.
TEST_F(GlyphTableTest, SomeShapes) {
  EXPECT_EQ(Picture(g, 'T'), (std::vector<std::string>{"#####", "..#..", "..#..", "..#..", "..#..", "..#..",
                                                       "..#..", ".....", "....."}));
  EXPECT_EQ(Picture(g, '-'), (std::vector<std::string>{".....", ".....", ".....", "#####", ".....", ".....",
                                                       ".....", ".....", "....."}));
  EXPECT_EQ(Picture(g, '/'), (std::vector<std::string>{".....", "....#", "...#.", "..#..", ".#...", "#....",
                                                       ".....", ".....", "....."}));
}

}  // namespace
}  // namespace picpress::test
