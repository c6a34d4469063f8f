// The preview's stream decoder on small hand-made streams in each printer language.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "stream_decoder.h"

namespace picpress::tools {
namespace {

const std::string ESC = "\x1b";

std::string Bytes(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

std::string Repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

using Dot = std::pair<int, int>;

// Every printed dot of a page, left to right within top to bottom.
std::vector<Dot> Dots(const PageBitmap& page) {
  std::vector<Dot> dots;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      if (PageDot(page, x, y)) dots.push_back({x, y});
    }
  }
  return dots;
}

DecodedStream DecodeOk(const std::string& stream) {
  DecodedStream d = DecodeStream(stream);
  EXPECT_TRUE(d.ok) << d.error;
  return d;
}

// ---------------------------------------------------------------- PCL

// One raster row as picpress frames it: end raster, column, start raster, transfer.
std::string PclRow(int column, const std::string& data) {
  return ESC + "*rB" + ESC + "&a" + std::to_string(column) + "C" + ESC + "*r1A" + ESC + "*b" +
         std::to_string(data.size()) + "W" + data;
}

// Where a LaserJet puts things on letter paper, in inches from the paper's top left corner:
// the first line 0.75 line below the 1/2-inch top margin (0.625), each line feed 1/6 inch
// lower; column 0 at the logical page's left edge, 1/4 inch in, each column 1/10 inch. A pixel
// is printed when its centre lies inside a dot.
TEST(PclDecoder, RowsStartAtTheTopMarginAndTheColumn) {
  // Three margin lines: 0.625 + 0.5 inch is 337.5 dots, row 337; column 10 is 1.25 inch, 375.
  // Column 0 is 75.
  std::string stream = "\n\n\n" + ESC + "*t300R" + PclRow(10, Bytes({0x80, 0x01})) +
                       PclRow(10, Bytes({0x40})) + PclRow(0, Bytes({0x00, 0x00, 0x01})) + ESC + "*rB";
  DecodedStream d = DecodeOk(stream);
  EXPECT_EQ(d.language, StreamLanguage::Pcl);
  ASSERT_EQ(d.pages.size(), 1u);
  const PageBitmap& page = d.pages[0];
  EXPECT_EQ(page.width, 2550);
  EXPECT_EQ(page.height, 3300);
  EXPECT_EQ(page.dpiX, 300);
  EXPECT_EQ(page.dpiY, 300);
  EXPECT_EQ(Dots(page), (std::vector<Dot>{{375, 337}, {390, 337}, {376, 338}, {98, 339}}));
}

TEST(PclDecoder, LowResolutionPage) {
  // 150 dpi: two lines down is 0.625 + 0.333 inch, 143.75 dots: the dot to 144.75 holds the
  // centre of row 144; column 4 is 0.65 inch, 97.5 dots, the centre of pixel 97.
  std::string stream = "\n\n" + ESC + "*t150R" + PclRow(4, Bytes({0xFF})) + ESC + "*rB";
  DecodedStream d = DecodeOk(stream);
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.pages[0].width, 1275);
  EXPECT_EQ(d.pages[0].height, 1650);
  std::vector<Dot> expected;
  for (int x = 97; x < 105; ++x) expected.push_back({x, 144});
  EXPECT_EQ(Dots(d.pages[0]), expected);
}

// A row is drawn a byte at a time wherever it starts: bit k of the row is dot k after the
// row's first, across byte boundaries of the page, at every offset within a byte.
TEST(PclDecoder, RowsLandBitForBitAtAnyColumn) {
  const std::string data = Bytes({0xA5, 0xFF, 0x01, 0x80, 0x00, 0x3C, 0xC3});
  struct Case {
    const char* column;
    int dpi;
    int firstDot;  // where the column puts bit 0
  };
  const Case cases[] = {
      {"0", 300, 75},    {"0.1", 300, 78}, {"0.2", 300, 81},    {"0.3", 300, 84},
      {"1.5", 300, 120}, {"0.7", 300, 96}, {"0.1", 150, 39},    {"0.3", 150, 42},
      {"1.1", 100, 36},  {"0.5", 75, 22},  {"77.3", 300, 2394},
  };
  for (const Case& c : cases) {
    const std::string stream = ESC + "*t" + std::to_string(c.dpi) + "R" + ESC + "&a" + c.column + "C" + ESC +
                               "*r1A" + ESC + "*b" + std::to_string(data.size()) + "W" + data + ESC + "*rB";
    DecodedStream d = DecodeOk(stream);
    ASSERT_EQ(d.pages.size(), 1u) << c.column;
    // The first pixel row whose centre lies in the dot that starts 4500/7200 inch down.
    const long pixel = 7200 / c.dpi;
    const int row = static_cast<int>((2 * 4500L - pixel + 2 * pixel - 1) / (2 * pixel));
    std::vector<Dot> expected;
    for (size_t k = 0; k < data.size() * 8; ++k) {
      if (static_cast<unsigned char>(data[k / 8]) & (0x80 >> (k % 8)))
        expected.push_back({c.firstDot + static_cast<int>(k), row});
    }
    EXPECT_EQ(Dots(d.pages[0]), expected) << c.column << " at " << c.dpi << " dpi";
    EXPECT_TRUE(d.warnings.empty()) << c.column;
  }
}

// A row at a coarser resolution than the page's finest is scaled up: each of its dots covers
// two by two of a 300-dpi page's, next to a row sent at 300 dpi.
TEST(PclDecoder, CoarseRowsOnAFinePageCoverTheirArea) {
  const std::string stream = ESC + "*t150R" + ESC + "&a0.3C" + ESC + "*r1A" + ESC + "*b2W" +
                             Bytes({0xC0, 0x01}) + ESC + "*rB" + ESC + "*t300R" + ESC + "&a0C" + ESC +
                             "*r1A" + ESC + "*b1W" + Bytes({0x80}) + ESC + "*rB";
  DecodedStream d = DecodeOk(stream);
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.pages[0].dpiX, 300);
  // The 150-dpi row starts 0.28 inch in (84 dots) on pixel row 187 and is two rows deep; the
  // 300-dpi row below it starts at row 189.
  EXPECT_EQ(Dots(d.pages[0]), (std::vector<Dot>{{84, 187},
                                                {85, 187},
                                                {86, 187},
                                                {87, 187},
                                                {114, 187},
                                                {115, 187},
                                                {84, 188},
                                                {85, 188},
                                                {86, 188},
                                                {87, 188},
                                                {114, 188},
                                                {115, 188},
                                                {75, 189}}));
}

TEST(PclDecoder, CursorMovesAsOnALaserJet) {
  // One dot sent after the moves: where it lands.
  const std::string dot = ESC + "*b1W" + Bytes({0x80}) + ESC + "*rB";
  struct Case {
    const char* what;
    int dpi;
    std::string moves;
    Dot at;
  };
  const Case cases[] = {
      {"first line, column 0", 300, ESC + "*r1A", {75, 187}},  // 187.5 dots down
      {"TM 0.5, LM 1.0", 300, "\n\n\n" + ESC + "&a10C" + ESC + "*r1A", {375, 337}},
      {"TM 0.5, LM 1.0 at 150 dpi", 150, "\n\n\n" + ESC + "&a10C" + ESC + "*r1A", {187, 169}},
      {"one line feed", 300, "\n" + ESC + "*r1A", {75, 237}},
      {"a fraction of a column", 300, ESC + "&a1.5C" + ESC + "*r1A", {120, 187}},
      {"ESC *r0A starts at the logical page's edge", 300, ESC + "&a10C" + ESC + "*r0A", {75, 187}},
      {"carriage return to the left margin", 300, ESC + "&a10C\r" + ESC + "*r1A", {75, 187}},
      {"columns moved forward", 300, ESC + "&a2C" + ESC + "&a+3C" + ESC + "*r1A", {225, 187}},
      {"columns moved back", 300, ESC + "&a7C" + ESC + "&a-3C" + ESC + "*r1A", {195, 187}},
      {"moved back past column 0", 300, ESC + "&a2C" + ESC + "&a-5C" + ESC + "*r1A", {75, 187}},
      {"the last column", 300, ESC + "&a79C" + ESC + "*r1A", {2445, 187}},
      {"line feeds after a raster row", 300, ESC + "*r1A" + dot + "\n" + ESC + "*r1A", {75, 238}},
  };
  for (const Case& c : cases) {
    std::string stream = ESC + "*t" + std::to_string(c.dpi) + "R" + c.moves + dot;
    DecodedStream d = DecodeOk(stream);
    ASSERT_EQ(d.pages.size(), 1u) << c.what;
    std::vector<Dot> dots = Dots(d.pages[0]);
    ASSERT_FALSE(dots.empty()) << c.what;
    EXPECT_EQ(dots.back(), c.at) << c.what;
  }
}

TEST(PclDecoder, FormFeedsMakePages) {
  std::string pass = "\n" + ESC + "*t300R" + PclRow(0, Bytes({0x80})) + ESC + "*rB";
  struct Case {
    std::string stream;
    size_t pages;
  };
  const Case cases[] = {
      {pass, 1},
      {pass + "\f", 1},  // a trailing form feed makes no empty page
      {pass + "\f" + pass + "\f", 2},
      {pass + "\f" + pass, 2},
      {pass + pass, 1},  // no eject: the second pass prints on below the first
  };
  for (const Case& c : cases) {
    DecodedStream d = DecodeOk(c.stream);
    ASSERT_EQ(d.pages.size(), c.pages);
    // Each page starts again on its first line: one line down is 0.792 inch, 237.5 dots.
    for (const PageBitmap& page : d.pages) EXPECT_EQ(Dots(page).front(), (Dot{75, 237}));
  }
  // Without an eject the cursor keeps going: the second pass's margin line starts one raster
  // row below the first pass, 237.5 + 1 + 50 dots down.
  DecodedStream d = DecodeOk(pass + pass);
  EXPECT_EQ(Dots(d.pages[0]), (std::vector<Dot>{{75, 237}, {75, 288}}));
}

TEST(PclDecoder, UnreadableStreamsGiveAnErrorAndNoPage) {
  struct Case {
    const char* what;
    std::string stream;
    const char* message;
  };
  const Case cases[] = {
      {"cut short", "\n" + ESC + "*t300R" + ESC + "*r1A" + ESC + "*b10W" + Bytes({1, 2, 3}), "cut short"},
      {"cut inside a command", ESC + "*t300R" + ESC + "*b1", "cut short"},
      {"unknown command in raster", ESC + "*t300R" + ESC + "*r1A" + ESC + "&a5C", "inside a raster transfer"},
      {"line feed in raster", ESC + "*t300R" + ESC + "*r1A\n", "inside a raster transfer"},
      {"row without start", ESC + "*t300R" + ESC + "*b1W" + Bytes({0x80}), "outside a raster transfer"},
      {"odd resolution", ESC + "*t200R", "resolution"},
      {"huge count", ESC + "*t300R" + ESC + "*r1A" + ESC + "*b99999999999W", "out of range"},
      {"unknown command", ESC + "*t300R" + ESC + "E", "unknown"},
      {"text", ESC + "*t300R" + "hello", "unexpected byte"},
  };
  for (const Case& c : cases) {
    DecodedStream d = DecodeStream(c.stream);
    EXPECT_FALSE(d.ok) << c.what;
    EXPECT_TRUE(d.pages.empty()) << c.what;
    EXPECT_NE(d.error.find(c.message), std::string::npos) << c.what << ": " << d.error;
    EXPECT_NE(d.error.find("byte "), std::string::npos) << c.what << ": the offset is named";
  }
}

TEST(PclDecoder, DotsOffTheLogicalPageAreClippedWithAWarning) {
  struct Case {
    const char* what;
    std::string moves;
    size_t kept;
    const char* warning;
  };
  const Case cases[] = {
      // Column 79 is 8.15 inches from the paper's edge: of the row's 40 dots the first 30
      // reach the logical page's right edge at 8.25 inches, short of the paper's.
      {"past the right edge", ESC + "&a79C", 30, "10 dots fell outside the logical page"},
      // Past column 80 the cursor stays at the right edge: nothing of the row is printed.
      {"beyond the last column", ESC + "&a84C", 0, "40 dots fell outside the logical page"},
      // The last line of the text area, 59 lines down (10.458 inches), then 163 rows: the row
      // is at 11.0017 inches, under the paper's bottom edge. Raster rows never eject a page.
      {"below the paper", std::string(59, '\n') + ESC + "*r1A" + Repeat(ESC + "*b0W", 163) + ESC + "*rB", 0,
       "40 dots fell outside"},
      {"inside", ESC + "&a75C", 40, nullptr},
  };
  for (const Case& c : cases) {
    std::string stream =
        ESC + "*t300R" + c.moves + ESC + "*r1A" + ESC + "*b5W" + std::string(5, '\xff') + ESC + "*rB";
    DecodedStream d = DecodeOk(stream);
    ASSERT_EQ(d.pages.size(), 1u) << c.what;
    EXPECT_EQ(Dots(d.pages[0]).size(), c.kept) << c.what;
    if (c.warning == nullptr) {
      EXPECT_TRUE(d.warnings.empty()) << c.what;
      continue;
    }
    ASSERT_EQ(d.warnings.size(), 1u) << c.what;
    EXPECT_NE(d.warnings[0].find(c.warning), std::string::npos) << c.what << ": " << d.warnings[0];
  }
}

// The paper places the logical page: on A4 column 0 is 71/300 inch in and the logical page
// 2338/300 inch wide; on letter 75/300 and 2400/300. The top is the same on both.
TEST(PclDecoder, ThePaperPlacesTheLogicalPage) {
  const std::string row = ESC + "*t300R" + ESC + "*r1A" + ESC + "*b1W" + Bytes({0x80}) + ESC + "*rB";
  struct Case {
    Paper paper;
    std::string moves;
    int width, height;
    std::vector<Dot> dots;
    const char* warning;
  };
  const Case cases[] = {
      {Paper::Letter, "", 2550, 3300, {{75, 187}}, nullptr},
      {Paper::A4, "", 2480, 3508, {{71, 187}}, nullptr},
      {Paper::A4, "\n\n\n" + ESC + "&a10C", 2480, 3508, {{371, 337}}, nullptr},
      // The cursor stops at the right edge; a column back from it is 2338 - 30 dots on.
      {Paper::A4, ESC + "&a90C" + ESC + "&a-1C", 2480, 3508, {{2379, 187}}, nullptr},
      {Paper::Letter, ESC + "&a90C" + ESC + "&a-1C", 2550, 3300, {{2445, 187}}, nullptr},
      {Paper::A4, ESC + "&a90C", 2480, 3508, {}, "1 dots fell outside the logical page (2338/300 x 11.69"},
      {Paper::Letter, ESC + "&a90C", 2550, 3300, {}, "1 dots fell outside the logical page (8 x 11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(PaperName(c.paper) + (" " + std::to_string(c.dots.empty() ? -1 : c.dots[0].first)));
    DecodedStream d = DecodeStream(c.moves + row, {.paper = c.paper});
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.pages.size(), 1u);
    EXPECT_EQ(d.pages[0].width, c.width);
    EXPECT_EQ(d.pages[0].height, c.height);
    EXPECT_EQ(Dots(d.pages[0]), c.dots);
    if (c.warning == nullptr) {
      EXPECT_TRUE(d.warnings.empty());
    } else {
      ASSERT_EQ(d.warnings.size(), 1u);
      EXPECT_NE(d.warnings[0].find(c.warning), std::string::npos) << d.warnings[0];
    }
  }
}

// On the engine's grid every raster resolution's dot is whole engine dots: 2 x 2 at 150 dpi,
// 3 x 3 at 100, 4 x 4 at 75. With one pixel per raster dot, a page whose rows change resolution
// is drawn at the finest, whichever comes first.
TEST(PclDecoder, GridsOfTheEngineAndOfTheRasterDots) {
  auto row = [](int dpi, int column) {
    return ESC + "*t" + std::to_string(dpi) + "R" + PclRow(column, Bytes({0x80})) + ESC + "*rB";
  };
  auto square = [](int left, int top, int side) {
    std::vector<Dot> dots;
    for (int y = top; y < top + side; ++y)
      for (int x = left; x < left + side; ++x) dots.push_back({x, y});
    return dots;
  };
  struct Case {
    const char* what;
    std::string stream;
    PclGrid grid;
    int dpi;
    std::vector<Dot> dots;
  };
  const Case cases[] = {
      {"150 on the engine", row(150, 10), PclGrid::Engine, 300, square(375, 187, 2)},
      {"100 on the engine", row(100, 10), PclGrid::Engine, 300, square(375, 187, 3)},
      {"75 on the engine", row(75, 10), PclGrid::Engine, 300, square(375, 187, 4)},
      {"300 on the engine", row(300, 10), PclGrid::Engine, 300, square(375, 187, 1)},
      // At 75 dpi column 10 is 93.75 pixels in and the first line 46.875 down: the dot holds
      // the centre of pixel 94 across and 47 down.
      {"75 as dots", row(75, 10), PclGrid::RasterDots, 75, square(94, 47, 1)},
      {"a blank page on the engine", ESC + "*t75R\n", PclGrid::Engine, 300, {}},
      {"a blank page as dots", ESC + "*t75R\n", PclGrid::RasterDots, 75, {}},
      // A 150-dpi row, then a 300-dpi row below it: the page is drawn again at 300 dpi.
      {"finer later",
       row(150, 10) + row(300, 0),
       PclGrid::RasterDots,
       300,
       {{375, 187}, {376, 187}, {375, 188}, {376, 188}, {75, 189}}},
      {"finer first",
       row(300, 0) + row(150, 10),
       PclGrid::RasterDots,
       300,
       {{75, 187}, {375, 188}, {376, 188}, {375, 189}, {376, 189}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case twice on one page run: the page after a restarted one starts clean.
    DecodedStream d = DecodeStream(c.stream + "\f" + c.stream + "\f", {.pclGrid = c.grid});
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.pages.size(), 2u);
    for (const PageBitmap& page : d.pages) {
      EXPECT_EQ(page.dpiX, c.dpi);
      EXPECT_EQ(page.dpiY, c.dpi);
      EXPECT_EQ(Dots(page), c.dots);
    }
  }
}

// A line feed that passes the bottom of the text area ejects the page (60 lines on letter,
// 64 on A4, below the 1/2-inch top margin) and the cursor goes on at the next one's first
// line; a form feed still ends a page; raster rows past the text area do not eject.
TEST(PclDecoder, ALineFeedPastTheTextAreaEjectsThePage) {
  const std::string dot = ESC + "*t300R" + ESC + "*r1A" + ESC + "*b1W" + Bytes({0x80}) + ESC + "*rB";
  struct Case {
    const char* what;
    Paper paper;
    std::string stream;
    std::vector<std::vector<Dot>> pages;
  };
  const Case cases[] = {
      // Line 60 is 59 lines down: 187.5 + 59 x 50 dots.
      {"the last line", Paper::Letter, std::string(59, '\n') + dot, {{{75, 3137}}}},
      {"one line more", Paper::Letter, std::string(60, '\n') + dot, {{}, {{75, 187}}}},
      {"two lines more", Paper::Letter, std::string(61, '\n') + dot, {{}, {{75, 237}}}},
      {"A4's last line", Paper::A4, std::string(63, '\n') + dot, {{{71, 3337}}}},
      {"A4 one more", Paper::A4, std::string(64, '\n') + dot, {{}, {{71, 187}}}},
      {"a page of line feeds, then a form feed",
       Paper::Letter,
       std::string(60, '\n') + "\f" + dot,
       {{}, {}, {{75, 187}}}},
      // The cursor below the text area after rows: the next line feed ejects.
      {"after rows",
       Paper::Letter,
       std::string(59, '\n') + dot + ESC + "*r1A" + Repeat(ESC + "*b0W", 20) + ESC + "*rB\n" + dot,
       {{{75, 3137}}, {{75, 187}}}},
      {"ejected at the end", Paper::Letter, dot + std::string(60, '\n'), {{{75, 187}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedStream d = DecodeStream(c.stream, {.paper = c.paper});
    ASSERT_TRUE(d.ok) << d.error;
    std::vector<std::vector<Dot>> pages;
    for (const PageBitmap& page : d.pages) pages.push_back(Dots(page));
    EXPECT_EQ(pages, c.pages);
  }
}

// ---------------------------------------------------------------- Epson FX

TEST(FxDecoder, BlanksLineFeedsAndTheEightPins) {
  // A line feed (1/6 inch = 36 rows at 216 dpi), two blanks (24 columns at 120 dpi), two
  // columns; CR and a 24/216 feed; one full column at the left edge.
  std::string stream = "\n  " + ESC + "L" + Bytes({2, 0, 0x80, 0x01}) + "\r" + ESC + "J" + Bytes({24}) + ESC +
                       "L" + Bytes({1, 0, 0xFF}) + "\r" + ESC + "2";
  DecodedStream d = DecodeOk(stream);
  EXPECT_EQ(d.language, StreamLanguage::EpsonFx);
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.pages[0].width, 1020);
  EXPECT_EQ(d.pages[0].height, 2376);
  EXPECT_EQ(d.pages[0].dpiX, 120);
  EXPECT_EQ(d.pages[0].dpiY, 216);
  std::vector<Dot> expected{{24, 36}, {25, 57}};  // top pin; bottom pin 7 x 3 rows lower
  for (int pin = 0; pin < 8; ++pin) expected.push_back({0, 60 + 3 * pin});
  std::sort(expected.begin(), expected.end(),
            [](Dot a, Dot b) { return std::pair(a.second, a.first) < std::pair(b.second, b.first); });
  EXPECT_EQ(Dots(d.pages[0]), expected);
}

TEST(FxDecoder, HiResPassesInterleaveOnDistinctRows) {
  // The two passes of a word, 1/216 inch apart, then the next word 24/216 below the first.
  std::string stream = ESC + "L" + Bytes({1, 0, 0xFF}) + "\r" + ESC + "J" + Bytes({1}) + ESC + "L" +
                       Bytes({1, 0, 0xFF}) + "\r" + ESC + "J" + Bytes({23}) + ESC + "L" +
                       Bytes({1, 0, 0x80}) + "\r";
  DecodedStream d = DecodeOk(stream);
  std::vector<Dot> expected;
  for (int y = 0; y <= 22; ++y) {
    if (y % 3 != 2) expected.push_back({0, y});
  }
  expected.push_back({0, 24});
  EXPECT_EQ(Dots(d.pages[0]), expected);
}

TEST(FxDecoder, LineSpacingAndPages) {
  // Two pages; the line feed after the form feed starts again from the top of the new page.
  std::string stream = "\n\n" + ESC + "L" + Bytes({1, 0, 0x80}) + "\r" + ESC + "2\f\n" + ESC + "L" +
                       Bytes({1, 0, 0x80}) + ESC + "2\f";
  DecodedStream d = DecodeOk(stream);
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(Dots(d.pages[0]), (std::vector<Dot>{{0, 72}}));
  EXPECT_EQ(Dots(d.pages[1]), (std::vector<Dot>{{0, 36}}));
}

// The form is continuous: the position goes on from one form to the next, a band across the
// perforation printing its lower pins at the top of the next form; a form is the paper's
// length (11 inches, 2376 rows; A4's 297 mm, 2526 rows).
TEST(FxDecoder, TheContinuousFormGoesOnToTheNextForm) {
  const std::string column = ESC + "L" + Bytes({1, 0, 0xFF}) + "\r";
  // 65 line feeds are 2340 rows: the band's pins at 2340 + 3k.
  const std::string nearTheEnd = std::string(65, '\n');
  struct Case {
    const char* what;
    Paper paper;
    std::string stream;
    std::vector<std::vector<Dot>> pages;
  };
  std::vector<Dot> firstForm, acrossTop;
  for (int pin = 0; pin < 8; ++pin) firstForm.push_back({0, 2340 + 3 * pin});
  const Case cases[] = {
      {"inside the form", Paper::Letter, nearTheEnd + column, {firstForm}},
      // 24 rows lower the pins at 2364, 2367, 2370, 2373 stay, 2376 on are 0, 3, 6, 9.
      {"across the perforation",
       Paper::Letter,
       nearTheEnd + ESC + "J" + Bytes({24}) + column,
       {{{0, 2364}, {0, 2367}, {0, 2370}, {0, 2373}}, {{0, 0}, {0, 3}, {0, 6}, {0, 9}}}},
      // 66 line feeds are the form's length: the column is on the next form's top row.
      {"a form further",
       Paper::Letter,
       std::string(66, '\n') + column,
       {{}, {{0, 0}, {0, 3}, {0, 6}, {0, 9}, {0, 12}, {0, 15}, {0, 18}, {0, 21}}}},
      {"A4 is longer",
       Paper::A4,
       std::string(66, '\n') + column,
       {{{0, 2376}, {0, 2379}, {0, 2382}, {0, 2385}, {0, 2388}, {0, 2391}, {0, 2394}, {0, 2397}}}},
      // A form feed after a band across the perforation: the lower pins stay on the next form.
      {"a form feed after",
       Paper::Letter,
       nearTheEnd + ESC + "J" + Bytes({24}) + column + "\f",
       {{{0, 2364}, {0, 2367}, {0, 2370}, {0, 2373}}, {{0, 0}, {0, 3}, {0, 6}, {0, 9}}}},
      // Line feeds to the form's end leave it; a byte more is the next form's, blank.
      {"line feeds to the end",
       Paper::Letter,
       column + std::string(66, '\n'),
       {{{0, 0}, {0, 3}, {0, 6}, {0, 9}, {0, 12}, {0, 15}, {0, 18}, {0, 21}}}},
      {"a line feed more",
       Paper::Letter,
       column + std::string(67, '\n'),
       {{{0, 0}, {0, 3}, {0, 6}, {0, 9}, {0, 12}, {0, 15}, {0, 18}, {0, 21}}, {}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DecodedStream d = DecodeStream(c.stream, {.paper = c.paper});
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_TRUE(d.warnings.empty());
    std::vector<std::vector<Dot>> pages;
    for (const PageBitmap& page : d.pages) {
      EXPECT_EQ(page.height, c.paper == Paper::A4 ? 2526 : 2376);
      pages.push_back(Dots(page));
    }
    EXPECT_EQ(pages, c.pages);
  }
}

// ---------------------------------------------------------------- Epson LQ

TEST(LqDecoder, ThreeByteColumnsAndLineSpacing) {
  // The margin line feed comes before ESC 3 and is 1/6 inch (30 rows at 180 dpi); after
  // ESC 3 24 a line feed is 24 rows. A blank is 18 columns.
  std::string stream = "\n" + ESC + "3" + Bytes({24}) + " " + ESC + "*" +
                       Bytes({39, 2, 0, 0x80, 0x00, 0x01, 0x00, 0x80, 0x00}) + "\r\n" + ESC + "*" +
                       Bytes({39, 1, 0, 0x00, 0x00, 0x01}) + "\r\n" + ESC + "2";
  DecodedStream d = DecodeOk(stream);
  EXPECT_EQ(d.language, StreamLanguage::EpsonLq);
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.pages[0].width, 1530);
  EXPECT_EQ(d.pages[0].height, 1980);
  EXPECT_EQ(d.pages[0].dpiX, 180);
  EXPECT_EQ(d.pages[0].dpiY, 180);
  EXPECT_EQ(Dots(d.pages[0]), (std::vector<Dot>{{18, 30}, {19, 38}, {18, 53}, {0, 77}}));
}

TEST(LqDecoder, TwoPagesAndEscTwo) {
  std::string band = ESC + "*" + Bytes({39, 1, 0, 0x80, 0, 0}) + "\r\n";
  std::string stream = ESC + "3" + Bytes({24}) + band + band + ESC + "2\f" + "\n" + band + ESC + "2\f";
  DecodedStream d = DecodeOk(stream);
  ASSERT_EQ(d.pages.size(), 2u);
  EXPECT_EQ(Dots(d.pages[0]), (std::vector<Dot>{{0, 0}, {0, 24}}));
  EXPECT_EQ(Dots(d.pages[1]), (std::vector<Dot>{{0, 30}}));  // ESC 2 restored 1/6 inch
}

TEST(EpsonDecoder, UnreadableStreamsGiveAnErrorAndNoPage) {
  struct Case {
    const char* what;
    std::string stream;
    const char* message;
  };
  const Case cases[] = {
      {"FX cut short", ESC + "L" + Bytes({3, 0, 1, 2}), "cut short"},
      {"FX count cut short", "\n" + ESC + "L" + Bytes({3}), "cut short"},
      {"LQ cut short", ESC + "3" + Bytes({24}) + ESC + "*" + Bytes({39, 2, 0, 1, 2, 3, 4, 5}), "cut short"},
      {"LQ other mode", ESC + "3" + Bytes({24}) + ESC + "*" + Bytes({33, 1, 0, 1, 2, 3}), "mode"},
      {"ESC L in an LQ stream", ESC + "3" + Bytes({24}) + ESC + "L" + Bytes({1, 0, 1}), "unknown"},
      {"ESC 3 in an FX stream", ESC + "J" + Bytes({1}) + ESC + "3" + Bytes({24}), "unknown"},
      {"text in FX", ESC + "2" + "ABC", "unexpected byte"},
      {"ESC at the end", ESC + "J" + Bytes({1}) + ESC, "end of the stream"},
  };
  for (const Case& c : cases) {
    DecodedStream d = DecodeStream(c.stream);
    EXPECT_FALSE(d.ok) << c.what;
    EXPECT_TRUE(d.pages.empty()) << c.what;
    EXPECT_NE(d.error.find(c.message), std::string::npos) << c.what << ": " << d.error;
  }
}

// ---------------------------------------------------------------- page by page

// The decoder draws each page over the bitmap of the page before: nothing of an earlier page
// may show on a later one, whether the resolution stays or changes.
TEST(StreamPages, EachPageShowsOnlyItsOwnDots) {
  auto pcl = [](int dpi, int column) {
    return "\n" + ESC + "*t" + std::to_string(dpi) + "R" + PclRow(column, Bytes({0x80})) + ESC + "*rB\f";
  };
  auto fx = [](int blanks) {
    return "\n" + std::string(blanks, ' ') + ESC + "L" + Bytes({1, 0, 0x80}) + "\r\f";
  };
  auto lq = [](int blanks) {
    return ESC + "3" + Bytes({24}) + std::string(blanks, ' ') + ESC + "*" + Bytes({39, 1, 0, 0x80, 0, 0}) +
           "\r\f";
  };
  struct Case {
    const char* what;
    std::string stream;
    std::vector<std::vector<Dot>> pages;
  };
  const Case cases[] = {
      {"PCL at one resolution",
       pcl(300, 0) + pcl(300, 10) + pcl(300, 20),
       {{{75, 237}}, {{375, 237}}, {{675, 237}}}},
      {"PCL changing resolution",
       pcl(300, 10) + pcl(150, 10) + pcl(300, 20),
       {{{375, 237}}, {{187, 119}}, {{675, 237}}}},
      {"Epson FX", fx(0) + fx(1) + "\f", {{{0, 36}}, {{12, 36}}, {}}},
      {"Epson LQ", lq(2) + lq(0), {{{36, 0}}, {{0, 0}}}},
  };
  for (const Case& c : cases) {
    std::vector<std::vector<Dot>> seen;
    StreamReport report = DecodeStreamPages(c.stream, [&seen](const PageBitmap& page) {
      seen.push_back(Dots(page));
      return true;
    });
    EXPECT_TRUE(report.ok) << c.what << ": " << report.error;
    EXPECT_EQ(report.pageCount, c.pages.size()) << c.what;
    EXPECT_EQ(seen, c.pages) << c.what;
  }
}

TEST(StreamPages, TheSinkCanStopTheDecoding) {
  const std::string page = "\n" + ESC + "L" + Bytes({1, 0, 0x80}) + "\r\f";
  const std::string stream = page + page + page + page;
  for (size_t stopAt : {1u, 2u, 4u}) {
    size_t calls = 0;
    StreamReport report =
        DecodeStreamPages(stream, [&calls, stopAt](const PageBitmap&) { return ++calls < stopAt; });
    EXPECT_FALSE(report.ok) << stopAt;
    EXPECT_TRUE(report.stopped) << stopAt;
    EXPECT_TRUE(report.error.empty()) << report.error;
    EXPECT_EQ(calls, stopAt);
    EXPECT_EQ(report.pageCount, stopAt);
  }
  // A sink that never stops sees every page, and the stream is read to its end.
  StreamReport all = DecodeStreamPages(stream, [](const PageBitmap&) { return true; });
  EXPECT_TRUE(all.ok);
  EXPECT_FALSE(all.stopped);
  EXPECT_EQ(all.pageCount, 4u);
}

TEST(StreamPages, AnErrorComesAfterThePagesBeforeIt) {
  const std::string page = "\n" + ESC + "*t300R" + PclRow(0, Bytes({0x80})) + ESC + "*rB\f";
  const std::string stream = page + page + ESC + "*t200R";
  size_t calls = 0;
  StreamReport report = DecodeStreamPages(stream, [&calls](const PageBitmap&) { return ++calls > 0; });
  EXPECT_FALSE(report.ok);
  EXPECT_FALSE(report.stopped);
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(report.pageCount, 2u);
  EXPECT_NE(report.error.find("byte " + std::to_string(2 * page.size()) + ": "), std::string::npos)
      << report.error;
  EXPECT_TRUE(report.warnings.empty());
  // Keeping every page, the same stream gives the error and no page.
  DecodedStream d = DecodeStream(stream);
  EXPECT_FALSE(d.ok);
  EXPECT_TRUE(d.pages.empty());
  EXPECT_EQ(d.error, report.error);
}

// ---------------------------------------------------------------- detection

TEST(StreamDetection, FirstCommandNamesTheLanguage) {
  struct Case {
    std::string stream;
    StreamLanguage language;
  };
  const Case cases[] = {
      {"\n\n" + ESC + "*t300R", StreamLanguage::Pcl},
      {ESC + "&a10C", StreamLanguage::Pcl},
      {"\n   " + ESC + "L" + Bytes({0, 0}), StreamLanguage::EpsonFx},
      {"\n" + ESC + "2\f", StreamLanguage::EpsonFx},  // an FX pass stopped before its first word
      {"\n" + ESC + "3" + Bytes({24}) + ESC + "2", StreamLanguage::EpsonLq},
      {" " + ESC + "*" + Bytes({39, 0, 0}), StreamLanguage::EpsonLq},
      // Raster data that looks like another language's command does not matter.
      {ESC + "L" + Bytes({3, 0, 0x1B, '*', 't'}), StreamLanguage::EpsonFx},
      {"", StreamLanguage::Unknown},
      {"\n\n\f", StreamLanguage::Unknown},
      {ESC + "@", StreamLanguage::Unknown},
  };
  for (const Case& c : cases) EXPECT_EQ(DetectLanguage(c.stream), c.language) << c.stream;
}

TEST(StreamDetection, GarbageIsRefused) {
  std::string garbage;
  unsigned state = 12345;
  for (int i = 0; i < 4000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  for (const std::string& s : {std::string(), std::string("plain text\n\f"), garbage}) {
    DecodedStream d = DecodeStream(s);
    EXPECT_FALSE(d.ok);
    EXPECT_TRUE(d.pages.empty());
    EXPECT_FALSE(d.error.empty());
  }
}

}  // namespace
}  // namespace picpress::tools
