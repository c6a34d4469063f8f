// PrepareRaster + BuildRaster on a dense generated chart at the Full size for a 300 dpi
// LaserJet: thousands of lines and hundreds of texts.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pic_writer.h"
#include "platform/pc/channels.h"
#include "platform/pc/pc.h"
#include "printer/print_pass.h"
#include "render/render_pass.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

// The generator has a fixed seed, so with one standard library every run draws the same chart and
// timings stay comparable. Reordering the random draws changes the chart and so the workload.
std::string DenseChart(int lines, int polylines, int texts) {
  std::mt19937 random(1989);
  std::uniform_int_distribution<int16_t> x(0, 3200), y(0, 2311), size(30, 120);
  std::uniform_int_distribution<int> code(0, 16);
  // Braces evaluate x before y; a call with parentheses would leave that order open.
  auto point = [&] { return tools::PicPoint{x(random), y(random)}; };
  tools::PicWriter pic = tools::NewPicWriter();
  for (int i = 0; i < lines; ++i) {
    tools::PicMove(pic, point());
    tools::PicDraw(pic, point());
  }
  for (int i = 0; i < polylines; ++i) {
    std::vector<tools::PicPoint> points;
    // Six points make five joined segments, so 200 polylines add 1000 to the 3000 single lines.
    for (int p = 0; p <= 5; ++p) points.push_back(point());
    tools::PicPolyline(pic, points);
  }
  for (int i = 0; i < texts; ++i) {
    tools::PicMove(pic, point());
    tools::PicTextSize(pic, size(random), 0);
    // The texts cycle through Q1 to Q4 as i runs.
    tools::PicText(pic, static_cast<uint8_t>(code(random)), "Sales 1989 Q" + std::to_string(i % 4 + 1));
  }
  return tools::PicFinish(std::move(pic));
}

void BM_RenderFullLaserJetHiRes(benchmark::State& state) {
  GlyphTable glyphs;
  FillGlyphTable(glyphs);
  BitTable bitValue{}, bytePairMask{};
  FillBitValue(bitValue);
  FillBytePairMask(bytePairMask);
  const RasterRequest full{.printerMode = PrinterMode::LaserJetHiRes, .W = 9.5f, .H = 7.0f, .RotateFlag = -1};
  ScriptedHost host;
  // The chart is generated once, ahead of the timed loop.
  host.AddFile("DENSE.PIC", DenseChart(3000, 200, 300));
  host.freeMemory = 100'000'000;
  PageRaster raster;
  for (auto _ : state) {
    // A new Pc each round starts with channel 1 unopened; raster outlives the rounds, so storage
    // it holds can be reused.
    Pc pc(host);
    InterpreterState interpreter;
    OpenFileChannel(pc, 1, "DENSE.PIC");
    PrepareRaster(pc, full, bitValue, bytePairMask, raster);
    BuildRaster(pc, 1, glyphs, raster, interpreter);
    benchmark::DoNotOptimize(raster.ByteArray.data());
  }
}
BENCHMARK(BM_RenderFullLaserJetHiRes)->Unit(benchmark::kMillisecond);

// The printing phase of the same page: 2851 rows of 266 bytes through the channel's buffer to a
// device that takes every write at once.
void BM_StreamFullLaserJetHiRes(benchmark::State& state) {
  PageRaster raster;
  // 9.5 inches at 300 dpi are 2850 lines, and 132 words of 16 dots hold 2112, enough for the 2100
  // of 7 inches.
  raster.RasterLines = 2850;
  raster.RasterWords = 132;
  // One more row and word than the two fields say: 2851 * 133 words, with 8 of 16 dots set in
  // each.
  raster.ByteArray.assign(static_cast<size_t>(raster.RasterLines + 1) * (raster.RasterWords + 1), 0x5AA5);
  const PrintRequest print{.printerMode = PrinterMode::LaserJetHiRes,
                           .PortName = "LPT1",
                           .TM = 0.3f,
                           .LM10 = 7,
                           .EjectAnswer = "Y"};
  for (auto _ : state) {
    // A new host each round keeps the printed bytes from piling up across rounds; building it
    // counts in the time.
    ScriptedHost host;
    Pc pc(host);
    PrintRaster(pc, 1, print, raster);
    benchmark::DoNotOptimize(host.printed["LPT1"].size());
  }
}
BENCHMARK(BM_StreamFullLaserJetHiRes)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace picpress

BENCHMARK_MAIN();
