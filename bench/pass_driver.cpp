// picpress-bench-pass: one whole picpress pass without a terminal, for the benchmarks. The
// dialogue runs on the scripted host with the real Linux files and printer ports and the real
// clock: the answers are typed by the script, the chart is read from disk and the stream is
// appended to a real file, as PICPRESS_LPT1 would send it.
//
//   picpress-bench-pass MODE SIZE CHART OUT      MODE lj300 lj150 fxhi fxlo lq, SIZE half full
//   picpress-bench-pass --dots SIZE CHART DOTS   the LaserJet 300 dpi page's dots, for the floor
//
// The dots file holds seven little-endian 32-bit words (the magic "PPDT", RasterLines,
// RasterWords, LM10, the top margin's line feeds, 1 for a form feed at the end, the dot count)
// and then each set dot as its bit number in the raster, 16 * (row * (RasterWords + 1) + word)
// + k for the mask 0x8000 >> k, in raster order.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "control/run.h"
#include "platform/linux/printer_ports.h"
#include "platform/linux/steady_clock.h"
#include "platform/pc/channels.h"
#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"
#include "platform/pc/screen_text.h"
#include "render/render_pass.h"
#include "testing/scripted_host.h"

namespace picpress {
namespace {

// The scripted host on the real clock, so that whatever the pass does by the time goes as it
// does in the program.
class BenchHost : public ScriptedHost {
 public:
  const Clock& SystemClock() const override { return steady_; }

 private:
  SteadyClock steady_;
};

struct Mode {
  const char* name;
  const char* answers;  // printer kind, model, resolution, port
};
constexpr Mode kModes[] = {{"lj300", "1\r0\r\r"},
                           {"lj150", "1\r1\r\r"},
                           {"fxhi", "0\r0\r0\r\r"},
                           {"fxlo", "0\r0\r1\r\r"},
                           {"lq", "0\r1\r\r"}};

int Usage() {
  std::fputs(
      "usage: picpress-bench-pass MODE SIZE CHART OUT     (MODE lj300 lj150 fxhi fxlo lq, SIZE half full)\n"
      "       picpress-bench-pass --dots SIZE CHART DOTS\n",
      stderr);
  return 2;
}

bool ParseSize(const std::string& size, bool& full) {
  full = size == "full";
  return full || size == "half";
}

// The chart's name as typed at the question, in its own directory.
void PrepareHost(BenchHost& host, const std::filesystem::path& chart) {
  host.realFiles = true;
  host.currentDirectory = std::filesystem::absolute(chart).parent_path().string();
  host.freeMemory = 2147483647;
}

int Pass(const Mode& mode, bool full, const std::filesystem::path& chart, const std::string& out) {
  BenchHost host;
  PrepareHost(host, chart);
  host.realPorts.emplace(std::map<char, std::string>{{'1', out}});
  host.Type(mode.answers).Type(chart.stem().string() + "\r");
  if (full) host.Press(Extended(ScanCode::Right));
  host.Type("\r").Type("Y\r").Type("\r");
  const int code = RunProgram(host);
  if (code != 0)
    std::fprintf(stderr, "picpress-bench-pass: exit code %d\n%s", code, ScreenText(host.screen).c_str());
  return code;
}

void PutWord(std::ofstream& out, uint32_t v) {
  const unsigned char bytes[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                  static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  out.write(reinterpret_cast<const char*>(bytes), 4);
}

int Dots(bool full, const std::filesystem::path& chart, const std::string& path) {
  BenchHost host;
  PrepareHost(host, chart);
  Pc pc(host);
  GlyphTable glyphs;
  FillGlyphTable(glyphs);
  BitTable bitValue{};
  BitTable bytePairMask{};
  FillBitValue(bitValue);
  FillBytePairMask(bytePairMask);
  const float tm = full ? 0.3f : 0.5f;
  const float lm = full ? 0.7f : 1.0f;
  const RasterRequest request{.printerMode = PrinterMode::LaserJetHiRes,
                              .W = full ? 9.5f : 6.5f,
                              .H = full ? 7.0f : 4.3f,
                              .RotateFlag = static_cast<int16_t>(full ? -1 : 0)};
  PageRaster raster;
  InterpreterState state;
  try {
    PrepareRaster(pc, request, bitValue, bytePairMask, raster);
    OpenFileChannel(pc, 1, chart.filename().string());
    BuildRaster(pc, 1, glyphs, raster, state);
  } catch (const ProgramEnd& end) {
    std::fprintf(stderr, "picpress-bench-pass: the chart ends the pass (%d)\n", end.fatalNumber);
    return 1;
  }
  std::vector<uint32_t> dots;
  for (size_t w = 0; w < raster.ByteArray.size(); ++w)
    for (int k = 0; k < 16; ++k)
      if (raster.ByteArray[w] & (0x8000u >> k)) dots.push_back(static_cast<uint32_t>(16 * w + k));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  PutWord(out, 0x54445050);  // "PPDT"
  PutWord(out, static_cast<uint32_t>(raster.RasterLines));
  PutWord(out, static_cast<uint32_t>(raster.RasterWords));
  PutWord(out, static_cast<uint32_t>(Nearest(lm * 10.0f)));
  PutWord(out, static_cast<uint32_t>(Nearest(tm * 6.0f)));
  PutWord(out, 1);
  PutWord(out, static_cast<uint32_t>(dots.size()));
  out.write(reinterpret_cast<const char*>(dots.data()), static_cast<std::streamsize>(dots.size() * 4));
  out.close();
  if (!out) {
    std::fprintf(stderr, "picpress-bench-pass: cannot write %s\n", path.c_str());
    return 1;
  }
  std::printf("%zu dots\n", dots.size());
  return 0;
}

}  // namespace
}  // namespace picpress

int main(int argc, char** argv) {
  using picpress::kModes;
  if (argc != 5) return picpress::Usage();
  bool full = false;
  if (!picpress::ParseSize(argv[2], full)) return picpress::Usage();
  if (std::strcmp(argv[1], "--dots") == 0) return picpress::Dots(full, argv[3], argv[4]);
  for (const picpress::Mode& mode : kModes)
    if (std::strcmp(argv[1], mode.name) == 0) return picpress::Pass(mode, full, argv[3], argv[4]);
  return picpress::Usage();
}
