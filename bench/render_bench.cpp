// PrepareRaster + BuildRaster on a dense generated chart at the Full size for a 300 dpi
// LaserJet: thousands of lines and hundreds of texts.
#include <benchmark/benchmark.h>

#include <random>
#include <string>

#include "pic_writer.h"
#include "platform/pc/channels.h"
#include "platform/pc/pc.h"
#include "printer/print_pass.h"
#include "render/render_pass.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

std::string Coord(int v) {
  return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

std::string DenseChart(int lines, int polylines, int texts) {
  std::mt19937 random(1989);
  std::uniform_int_distribution<int> x(0, 3200), y(0, 2311), size(30, 120), code(0, 16);
  std::string pic = tools::PicHeader();
  for (int i = 0; i < lines; ++i) {
    pic += "\xA0" + Coord(x(random)) + Coord(y(random));
    pic += "\xA2" + Coord(x(random)) + Coord(y(random));
  }
  for (int i = 0; i < polylines; ++i) {
    pic += "0";
    pic += static_cast<char>(5);
    for (int p = 0; p <= 5; ++p) pic += Coord(x(random)) + Coord(y(random));
  }
  for (int i = 0; i < texts; ++i) {
    pic += "\xA0" + Coord(x(random)) + Coord(y(random));
    pic += "\xAC" + Coord(size(random)) + Coord(0);
    pic += "\xA8";
    pic += static_cast<char>(code(random));
    pic += "Sales 1989 Q" + std::to_string(i % 4 + 1);
    pic += '\0';
  }
  return pic + "`";
}

void BM_RenderFullLaserJetHiRes(benchmark::State& state) {
  GlyphTable glyphs;
  FillGlyphTable(glyphs);
  BitTable bitValue{}, bytePairMask{};
  FillBitValue(bitValue);
  FillBytePairMask(bytePairMask);
  const RasterRequest full{1, 0, 0, 9.5f, 7.0f, -1};
  ScriptedHost host;
  host.AddFile("DENSE.PIC", DenseChart(3000, 200, 300));
  host.freeMemory = 100'000'000;
  PageRaster raster;
  for (auto _ : state) {
    Pc pc(host);
    InterpreterState interpreter;
    OpenFileChannel(pc, 1, "DENSE.PIC");
    PrepareRaster(pc, full, bitValue, bytePairMask, raster);
    BuildRaster(pc, 1, "\x1b", glyphs, raster, interpreter);
    benchmark::DoNotOptimize(raster.ByteArray.data());
  }
}
BENCHMARK(BM_RenderFullLaserJetHiRes)->Unit(benchmark::kMillisecond);

// The printing phase of the same page: 2851 rows of 266 bytes through the channel's buffer to a
// device that takes every write at once.
void BM_StreamFullLaserJetHiRes(benchmark::State& state) {
  PageRaster raster;
  raster.RasterLines = 2850;
  raster.RasterWords = 132;
  raster.ByteArray.assign(static_cast<size_t>(raster.RasterLines + 1) * (raster.RasterWords + 1), 0x5AA5);
  const PrintRequest print{"LPT1", "Y", "\x1b", 0.3f, 7, 1, 0, 0};
  for (auto _ : state) {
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
