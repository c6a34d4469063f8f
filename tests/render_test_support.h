#pragma once
// Helpers for the rendering tests: reading dots back out of a raster, small rasters to draw
// on, and one render pass over a PIC file on the scripted host.
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/channels.h"
#include "platform/pc/pc.h"
#include "platform/pc/program_end.h"
#include "render/render_pass.h"
#include "test_support.h"
#include "testing/plot_presets.h"
#include "testing/scripted_host.h"

namespace picpress::test {

using Dot = std::pair<int, int>;  // drawing coordinates (x, y)
using DotSet = std::set<Dot>;

// Every set dot of the raster in drawing coordinates, decoded from the words through the
// placement rules (inverse of the mask table, then the orientation).
inline DotSet SetDots(const PageRaster& r) {
  DotSet dots;
  for (int i = 0; i <= r.RasterLines; ++i) {
    for (int j = 0; j <= r.RasterWords; ++j) {
      uint16_t w = r.Word(i, j);
      for (int bit = 0; bit < 16; ++bit) {
        if (!(w & (1u << bit))) continue;
        int k = -1;
        for (int m = 0; m < 16; ++m)
          if (r.MaskTable[m] == (1u << bit)) k = m;
        EXPECT_GE(k, 0) << "bit " << bit << " is in no mask";
        int p = 16 * j + k;
        if (r.Transposed)
          dots.insert({p, i});
        else
          dots.insert({i, r.laserJet ? r.YDots - p : p});
      }
    }
  }
  return dots;
}

// An Epson-style raster, not transposed, dot k of a word in bit k: i = x, p = y.
inline PageRaster SmallRaster(int xDots, int yDots) {
  PageRaster r;
  r.RasterLines = static_cast<int16_t>(xDots);
  r.RasterWords = static_cast<int16_t>(yDots / 16 + 1);
  r.XDots = static_cast<int16_t>(xDots);
  r.YDots = static_cast<int16_t>(yDots);
  for (int k = 0; k < 16; ++k) r.MaskTable[k] = static_cast<uint16_t>(1u << k);
  r.ByteArray.assign(static_cast<size_t>(r.RasterLines + 1) * (r.RasterWords + 1), 0);
  return r;
}

// Runs fn and returns the ProgramEnd it throws, or nothing when it returns.
template <typename Fn>
std::optional<ProgramEnd> EndOf(Fn&& fn) {
  try {
    fn();
  } catch (const ProgramEnd& end) {
    return end;
  }
  return std::nullopt;
}

inline RasterRequest Request(PrinterMode mode, float w, float h, int rotate) {
  return RasterRequest{.printerMode = mode, .W = w, .H = h, .RotateFlag = static_cast<int16_t>(rotate)};
}

// The Half and Full presets for each printer.
inline RasterRequest HalfFor(PrinterMode mode) {
  return Request(mode, kHalfPreset.plot.W, kHalfPreset.plot.H, kHalfPreset.rotateFlag);
}
inline RasterRequest FullFor(PrinterMode mode) {
  return Request(mode, kFullPreset.plot.W, kFullPreset.plot.H, kFullPreset.rotateFlag);
}

// One render pass on a scripted machine: the fixed tables, a PIC file opened on channel 1,
// PrepareRaster and BuildRaster.
struct PassBench {
  ScriptedHost host;
  std::optional<Pc> pc;
  GlyphTable glyphs;
  BitTable bitValue{};
  BitTable bytePairMask{};
  PageRaster raster;
  InterpreterState state;

  PassBench() {
    host.freeMemory = 10'000'000;
    FillGlyphTable(glyphs);
    FillBitValue(bitValue);
    FillBytePairMask(bytePairMask);
  }
  Pc& machine() {
    if (!pc) pc.emplace(host);
    return *pc;
  }
  void Prepare(const RasterRequest& request) {
    PrepareRaster(machine(), request, bitValue, bytePairMask, raster);
  }
  // Writes `bytes` as CHART.PIC, opens it and builds the raster; the ProgramEnd if any.
  std::optional<ProgramEnd> Build(const std::string& bytes) {
    host.AddFile("CHART.PIC", bytes);
    return EndOf([&] {
      OpenFileChannel(machine(), 1, "CHART.PIC");
      BuildRaster(machine(), 1, glyphs, raster, state);
    });
  }
  std::optional<ProgramEnd> Pass(const RasterRequest& request, const std::string& bytes) {
    if (auto end = EndOf([&] { Prepare(request); })) return end;
    return Build(bytes);
  }
};

// PIC operands.
inline std::string Coord(int v) {
  uint16_t u = static_cast<uint16_t>(static_cast<int16_t>(v));
  return std::string{static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
}
inline std::string Point(int x, int y) {
  return Coord(x) + Coord(y);
}
inline std::string Move(int x, int y) {
  return "\xA0" + Point(x, y);
}
inline std::string Draw(int x, int y) {
  return "\xA2" + Point(x, y);
}
inline std::string Size(int x) {
  return "\xAC" + Point(x, 0);
}
inline std::string Text(int code, const std::string& text) {
  return std::string("\xA8") + static_cast<char>(code) + text + std::string(1, '\0');
}

}  // namespace picpress::test
