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

struct ModeCase {
  const char* name;
  const char* answers;  // the four start-up questions
  PrinterMode printerMode;
};

const ModeCase kModes[] = {
    {"LaserJet HiRes", "1\r0\r\r", PrinterMode::LaserJetHiRes},
    {"LaserJet LoRes", "1\r1\r\r", PrinterMode::LaserJetLoRes},
    {"FX HiRes", "0\r0\r0\r\r", PrinterMode::FxHiRes},
    {"FX LoRes", "0\r0\r1\r\r", PrinterMode::FxLoRes},
    {"LQ", "0\r1\r\r", PrinterMode::Lq},
};

struct PlotCase {
  const char* name;
  const char* keys;  // at the plot-size menu
  const Preset& preset;
};

std::string ReadSample(const std::string& name) {
  return ReadWholeFile(std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / name);
}

using PageDots = std::set<std::pair<long, long>>;

TEST(RoundTrip, EveryModeAndSizePrintsTheBuiltRasterAtItsMargins) {
  const PlotCase sizes[] = {{"Half", "\r", kHalfPreset}, {"Full", " \r", kFullPreset}};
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
      PageDots want;
      ForEachPrintedDot(raster, mode.printerMode, MarginsFor(plot.TM, lm10), [&](long x, long y) {
        want.insert({x, y});
      });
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
