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
// lower; column 0 at the logical page's left edge, 1/4 inch in, each column 1/10 inch. A dot
// lands on the pixel its position lies in.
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
  // 150 dpi: two lines down is 0.625 + 0.333 inch, 143.75 dots, row 143; column 4 is 0.65
  // inch, 97.5 dots, pixel 97.
  std::string stream = "\n\n" + ESC + "*t150R" + PclRow(4, Bytes({0xFF})) + ESC + "*rB";
  DecodedStream d = DecodeOk(stream);
  ASSERT_EQ(d.pages.size(), 1u);
  EXPECT_EQ(d.pages[0].width, 1275);
  EXPECT_EQ(d.pages[0].height, 1650);
  std::vector<Dot> expected;
  for (int x = 97; x < 105; ++x) expected.push_back({x, 143});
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
    const int row = static_cast<int>(4500L * c.dpi / 7200);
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
      {"TM 0.5, LM 1.0 at 150 dpi", 150, "\n\n\n" + ESC + "&a10C" + ESC + "*r1A", {187, 168}},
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
      // 63 lines down the row is at 11.125 inches, under the paper's bottom edge.
      {"below the paper", std::string(63, '\n'), 0, "40 dots fell outside"},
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
       {{{375, 237}}, {{187, 118}}, {{675, 237}}}},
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
