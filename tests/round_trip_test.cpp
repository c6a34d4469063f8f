// The whole road on the scripted machine: a sample chart printed in every printer mode, the
// captured stream read back by the preview's own decoder, and the page compared dot for dot
// with the raster the pass built, placed where the stream's margins put it.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

#include "plot_presets.h"
#include "render_test_support.h"
#include "stream_decoder.h"
#include "test_support.h"

namespace picpress::test {
namespace {

// Where the LaserJet's first raster row and column land on the page, in dots, worked out from
// the PCL page model on letter paper: the first line lies 0.75 line below the 1/2-inch top
// margin, 0.625 inch from the paper's top, and each line feed moves 1/6 inch; column 0 is the
// logical page's left edge, 1/4 inch from the paper's, and a column is 1/10 inch. A position
// lands on the dot it lies in.
struct PageOrigin {
  long x;
  long y;
};

struct ModeCase {
  const char* name;
  const char* answers;  // the four start-up questions
  PrinterMode printerMode;
  // LaserJet only. Half: TM 0.5 is three line feeds, so the first row is 1.125 inch down;
  // LM 1.0 is column 10, 1.25 inch in. Full: TM 0.3 is two line feeds, 0.958 inch; LM 0.7 is
  // column 7, 0.95 inch.
  PageOrigin half;
  PageOrigin full;
};

const ModeCase kModes[] = {
    // Half: 375 and 337.5 dots; Full: 285 and 287.5.
    {"LaserJet HiRes", "1\r0\r\r", PrinterMode::LaserJetHiRes, {375, 337}, {285, 287}},
    // Half: 187.5 and 168.75 dots; Full: 142.5 and 143.75.
    {"LaserJet LoRes", "1\r1\r\r", PrinterMode::LaserJetLoRes, {187, 168}, {142, 143}},
    {"FX HiRes", "0\r0\r0\r\r", PrinterMode::FxHiRes, {}, {}},
    {"FX LoRes", "0\r0\r1\r\r", PrinterMode::FxLoRes, {}, {}},
    {"LQ", "0\r1\r\r", PrinterMode::Lq, {}, {}},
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

// Where each raster bit lands on the page, from the stream rules alone: a LaserJet row is one
// dot line, MSB first, from the origin above, each row one dot lower; an FX word is two 8-pin
// passes (1/216 inch apart at HiRes, 24/216 at LoRes); an LQ column is its bytes top down, eight
// rows each.
PageDots ExpectedPage(const PageRaster& r, PrinterMode mode, PageOrigin origin, int lf, int lm10) {
  PageDots dots;
  const int columns = r.RasterLines + 1;
  auto column_x = [&](int i, long x0) { return x0 + (r.Transposed ? r.RasterLines - i : i); };
  for (int i = 0; i < columns; ++i) {
    for (int j = 0; j <= r.RasterWords; ++j) {
      uint16_t w = r.Word(i, j);
      for (int bit = 0; bit < 16; ++bit) {
        if (!(w & (1u << bit))) continue;
        if (IsLaserJet(mode)) {
          long y = origin.y + (r.RasterLines - i);
          long x = origin.x + 16 * j + (15 - bit);
          dots.insert({x, y});
        } else if (mode != PrinterMode::Lq) {
          bool hires = mode == PrinterMode::FxHiRes;
          long wordTop = lf * 36 + (r.RasterWords - j) * (hires ? 24 : 48);
          long y = bit >= 8 ? wordTop + 3 * (15 - bit) : wordTop + (hires ? 1 : 24) + 3 * (7 - bit);
          dots.insert({column_x(i, lm10 * 12), y});
        } else {
          int q2 = 2 * (r.RasterWords - j) + (bit >= 8 ? 0 : 1);
          long y = lf * 30 + 8 * q2 + (7 - bit % 8);
          dots.insert({column_x(i, lm10 * 18), y});
        }
      }
    }
  }
  return dots;
}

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
      int lf = static_cast<int>(std::nearbyint(plot.TM * 6.0f));
      int lm10 = static_cast<int>(std::nearbyint(plot.LM * 10.0f));
      PageDots want = ExpectedPage(raster, mode.printerMode, mode.*size.origin, lf, lm10);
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
