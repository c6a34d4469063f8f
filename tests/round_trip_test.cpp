// The whole road on the scripted machine: a sample chart printed in every printer mode, the
// captured stream read back by the preview's own decoder, and the page compared dot for dot
// with the raster the pass built, placed where the stream's margins put it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "render_test_support.h"
#include "stream_decoder.h"
#include "test_support.h"
#include "testing/plot_presets.h"
#include "testing/printed_page.h"

namespace picpress::test {
namespace {

// Where the first raster row and column land on the page, in dots, worked out by hand; the
// placement rules of testing/printed_page.h must give the same. A LaserJet follows the PCL
// page model on letter paper: the first line lies 0.75 line below the 1/2-inch top margin,
// 0.625 inch from the paper's top, and each line feed moves 1/6 inch; column 0 is the logical
// page's left edge, 1/4 inch from the paper's, and a column is 1/10 inch. A pixel is printed
// when its centre lies inside a dot. An Epson starts at the top left of the paper; a line feed is 36 rows on
// the FX's 216-dpi grid and 30 on the LQ's 180, a blank 12 and 18 columns.
struct PageOrigin {
  long x;
  long y;
};

struct ModeCase {
  const char* name;
  const char* answers;  // the four start-up questions
  PrinterMode printerMode;
  // Half: TM 0.5 is three line feeds, LM 1.0 ten columns or blanks: for a LaserJet the first
  // row is 1.125 inch down and 1.25 inch in. Full: TM 0.3 is two line feeds, LM 0.7 seven: 0.958
  // inch down and 0.95 inch in.
  PageOrigin half;
  PageOrigin full;
};

const ModeCase kModes[] = {
    // Half: 375 and 337.5 dots; Full: 285 and 287.5.
    {"LaserJet HiRes", "1\r0\r\r", PrinterMode::LaserJetHiRes, {375, 337}, {285, 287}},
    // Half: 187.5 and 168.75 dots; Full: 142.5 and 143.75. A dot from 168.75 to 169.75 holds
    // the centre of pixel 169, one from 187.5 to 188.5 that of pixel 187.
    {"LaserJet LoRes", "1\r1\r\r", PrinterMode::LaserJetLoRes, {187, 169}, {142, 144}},
    {"FX HiRes", "0\r0\r0\r\r", PrinterMode::FxHiRes, {120, 108}, {84, 72}},
    {"FX LoRes", "0\r0\r1\r\r", PrinterMode::FxLoRes, {120, 108}, {84, 72}},
    {"LQ", "0\r1\r\r", PrinterMode::Lq, {180, 90}, {126, 60}},
};

struct PlotCase {
  const char* name;
  const char* keys;  // at the plot-size menu
  const Preset& preset;
  PageOrigin ModeCase::*origin;
};

std::string ReadSample(const std::string& name) {
  return ReadWholeFile(std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / name);
}

using PageDots = std::set<std::pair<long, long>>;

TEST(RoundTrip, EveryModeAndSizePrintsTheBuiltRasterAtItsMargins) {
  const PlotCase sizes[] = {{"Half", "\r", kHalfPreset, &ModeCase::half},
                            {"Full", " \r", kFullPreset, &ModeCase::full}};
  const std::string bar = ReadSample("BAR.PIC");
  ASSERT_FALSE(bar.empty());
  for (const ModeCase& mode : kModes) {
    for (const PlotCase& size : sizes) {
      SCOPED_TRACE(std::string(mode.name) + " " + size.name);
      const PlotSize& plot = size.preset.plot;
      ScriptedHost host;
      host.AddFile("BAR.PIC", bar);
      host.freeMemory = 10'000'000;
      host.Type(mode.answers).Type("BAR\r").Type(size.keys).Type("y\r\r");
      RunResult run = RunWith(host);
      ASSERT_EQ(run.exitCode, 0) << run.screen;
      const std::string& stream = host.printed["LPT1"];
      ASSERT_FALSE(stream.empty());
      EXPECT_EQ(stream.back(), '\x0c');

      tools::DecodedStream decoded = tools::DecodeStream(stream);
      ASSERT_TRUE(decoded.ok) << decoded.error;
      ASSERT_EQ(decoded.pages.size(), 1u);
      EXPECT_TRUE(decoded.warnings.empty());
      const tools::PageBitmap& page = decoded.pages[0];

      const RasterRequest request{
          .printerMode = mode.printerMode, .W = plot.W, .H = plot.H, .RotateFlag = size.preset.rotateFlag};
      PassBench built;
      ASSERT_FALSE(built.Pass(request, bar));
      const PageRaster& raster = built.raster;
      const int lm10 = static_cast<int>(std::nearbyint(plot.LM * 10.0f));
      const PagePlacement placement = PlacementFor(mode.printerMode, MarginsFor(plot.TM, lm10));
      EXPECT_EQ(placement.x, (mode.*size.origin).x);
      EXPECT_EQ(placement.y, (mode.*size.origin).y);
      PageDots want;
      EXPECT_EQ(ForEachPrintedDot(raster, mode.printerMode, placement,
                                  [&](long x, long y) {
                                    want.insert({x, y});
                                  }),
                0);
      ASSERT_GT(want.size(), 1000u);
      size_t missing = 0;
      for (const auto& [x, y] : want) missing += !tools::PageDot(page, x, y);
      EXPECT_EQ(missing, 0u);
      EXPECT_EQ(tools::CountDots(page), static_cast<long>(want.size()));
    }
  }
}

// The top row and the left column that hold ink.
std::pair<long, long> FirstInk(const tools::PageBitmap& page) {
  long top = page.height, left = page.width;
  for (int y = 0; y < page.height; ++y)
    for (int x = 0; x < page.width; ++x)
      if (tools::PageDot(page, x, y)) {
        top = std::min<long>(top, y);
        left = std::min<long>(left, x);
      }
  return {top, left};
}

// The stream the dialogue sends for the answers, the charts printed one after another.
std::string PrintedStream(const char* answers, const std::string& chartKeys, int charts) {
  ScriptedHost host;
  host.AddFile("BAR.PIC", ReadSample("BAR.PIC"));
  host.freeMemory = 10'000'000;
  host.Type(answers);
  for (int i = 0; i < charts; ++i) host.Type("BAR\r").Type(chartKeys);
  host.Type("\r");
  RunResult run = RunWith(host);
  EXPECT_EQ(run.exitCode, 0) << run.screen;
  return host.printed["LPT1"];
}

// A LaserJet prints a 150-dpi raster on its 300-dpi engine, each dot 2 x 2 engine dots. An
// independent PCL interpreter puts BAR's first ink at Half at 439/300 and 357/300 inch, and at
// 150 dpi (a pixel printed when its centre lies in a dot) on pixel 219, 179.
TEST(RoundTrip, ALowResolutionPageLiesOnTheEnginesGrid) {
  const std::string stream = PrintedStream("1\r1\r\r", "\ry\r", 1);
  struct Case {
    const char* what;
    tools::PclGrid grid;
    int dpi;
    std::pair<long, long> first;  // row, column
  };
  const Case cases[] = {
      {"the engine's grid", tools::PclGrid::Engine, 300, {357, 439}},
      {"one pixel a raster dot", tools::PclGrid::RasterDots, 150, {179, 219}},
  };
  tools::DecodedStream dots = tools::DecodeStream(stream, {.pclGrid = tools::PclGrid::RasterDots});
  ASSERT_TRUE(dots.ok) << dots.error;
  ASSERT_EQ(dots.pages.size(), 1u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools::DecodedStream d = tools::DecodeStream(stream, {.pclGrid = c.grid});
    ASSERT_TRUE(d.ok) << d.error;
    ASSERT_EQ(d.pages.size(), 1u);
    const tools::PageBitmap& page = d.pages[0];
    EXPECT_EQ(page.dpiX, c.dpi);
    EXPECT_EQ(page.dpiY, c.dpi);
    EXPECT_EQ(page.width, 2550 * c.dpi / 300);
    EXPECT_EQ(FirstInk(page), c.first);
  }
  // Every raster dot is a 2 x 2 square of engine dots. A column starts on an engine dot, so
  // engine dots 439 and 440 hold the centre of 150-dpi pixel 219; a row starts half-way down
  // one (a chart's first row 357.5 engine dots down), so 357 and 358 hold that of pixel 179.
  tools::DecodedStream engine = tools::DecodeStream(stream, {.pclGrid = tools::PclGrid::Engine});
  ASSERT_TRUE(engine.ok);
  const tools::PageBitmap& fine = engine.pages[0];
  const tools::PageBitmap& coarse = dots.pages[0];
  long wrong = 0;
  for (int y = 0; y < fine.height; ++y)
    for (int x = 0; x < fine.width; ++x)
      wrong += tools::PageDot(fine, x, y) != tools::PageDot(coarse, x == 0 ? 0 : (x - 1) / 2, (y + 1) / 2);
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(tools::CountDots(fine), 4 * tools::CountDots(coarse));
}

// Two Full charts without an eject between them: neither printer drops the second. A LaserJet
// ejects the page at the line feed that passes the bottom of its text area (60 lines below
// the 1/2-inch top margin on letter) and goes on at the top of the next: the second chart's
// first margin line feed ejects, its second moves to the second line, so it prints one line
// (1/6 inch) higher than the first chart on its page. An Epson's continuous form goes on to
// the next 11-inch form: the two charts lie one below the other on the strip, a band across
// the perforation printing its lower pins on the next form.
TEST(RoundTrip, TwoChartsWithoutAnEjectGoOnToTheNextPage) {
  for (const ModeCase& mode : kModes) {
    SCOPED_TRACE(mode.name);
    const tools::DecodedStream one = tools::DecodeStream(PrintedStream(mode.answers, " \rn\r", 1));
    const tools::DecodedStream two = tools::DecodeStream(PrintedStream(mode.answers, " \rn\r", 2));
    ASSERT_TRUE(one.ok) << one.error;
    ASSERT_TRUE(two.ok) << two.error;
    ASSERT_EQ(one.pages.size(), 1u);
    ASSERT_EQ(two.pages.size(), 2u);
    EXPECT_TRUE(two.warnings.empty()) << two.warnings[0];
    PageDots chart;  // (x, y) of the chart alone
    for (int y = 0; y < one.pages[0].height; ++y)
      for (int x = 0; x < one.pages[0].width; ++x)
        if (tools::PageDot(one.pages[0], x, y)) chart.insert({x, y});
    ASSERT_GT(chart.size(), 1000u);
    PageDots strip;  // both forms, the second below the first
    for (size_t p = 0; p < 2; ++p) {
      const tools::PageBitmap& page = two.pages[p];
      for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
          if (tools::PageDot(page, x, y)) strip.insert({x, y + static_cast<long>(p) * page.height});
    }
    const long formRows = two.pages[0].height;
    long secondChartAt = 0;  // how far below the first chart the second one lies
    if (IsLaserJet(mode.printerMode)) {
      // A page for each chart, the second a line higher: 50 rows at 300 dpi, 25 at 150.
      secondChartAt = formRows - two.pages[0].dpiY / 6;
    } else {
      // The strip's last row is the second chart's.
      long chartLast = 0;
      for (const auto& dot : chart) chartLast = std::max(chartLast, dot.second);
      long stripLast = 0;
      for (const auto& dot : strip) stripLast = std::max(stripLast, dot.second);
      secondChartAt = stripLast - chartLast;
    }
    PageDots want = chart;
    for (const auto& [x, y] : chart) want.insert({x, y + secondChartAt});
    EXPECT_EQ(strip.size(), want.size());
    EXPECT_TRUE(strip == want);
  }
}

}  // namespace
}  // namespace picpress::test
