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
// page's left edge, 1/4 inch from the paper's, and a column is 1/10 inch. A position lands on
// the dot it lies in. An Epson starts at the top left of the paper; a line feed is 36 rows on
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
    // Half: 187.5 and 168.75 dots; Full: 142.5 and 143.75.
    {"LaserJet LoRes", "1\r1\r\r", PrinterMode::LaserJetLoRes, {187, 168}, {142, 143}},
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

}  // namespace
}  // namespace picpress::test
