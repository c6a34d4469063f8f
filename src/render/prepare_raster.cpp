#include <new>

#include "platform/pc/console.h"
#include "platform/pc/number_forms.h"
#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"
#include "render/render_pass.h"

namespace picpress {
namespace {

struct DotsPerInch {
  float horizontal;
  float vertical;
};

DotsPerInch ResolutionFor(PrinterMode mode) {
  switch (mode) {
    case PrinterMode::LaserJetHiRes:
      return {300, 300};
    case PrinterMode::LaserJetLoRes:
      return {150, 150};
    case PrinterMode::FxHiRes:
      return {120, 144};
    case PrinterMode::FxLoRes:
      return {120, 72};
    case PrinterMode::Lq:
      break;
  }
  return {180, 180};
}

[[noreturn]] void RefuseSize(Pc& pc) {
  const std::string line = "Print size exceeds memory";
  ConsoleWriteLine(pc, line);
  EndOnRefusedSize(line);
}

}  // namespace

void PrepareRaster(Pc& pc, const RasterRequest& request, const BitTable& bitValue,
                   const BitTable& bytePairMask, PageRaster& raster) {
  const bool laserJet = IsLaserJet(request.printerMode);
  const bool rotated = request.RotateFlag != 0;
  const float paperWidth = rotated ? request.H : request.W;
  const float paperHeight = rotated ? request.W : request.H;

  const DotsPerInch dpi = ResolutionFor(request.printerMode);
  const bool transposed = laserJet ? !rotated : rotated;
  // The pass's own copy of the pair table: a LaserJet rewrites it so that the first dot of a
  // word is its top bit, and the run's table stays as start-up made it.
  BitTable pairMask = bytePairMask;
  if (laserJet)
    for (int k = 0; k < 16; ++k) pairMask[k] = bitValue[15 - k];
  const bool pairLayout = laserJet || request.printerMode == PrinterMode::FxHiRes;
  const BitTable maskTable = pairLayout ? pairMask : bitValue;

  const int16_t dotsAcross = Nearest(dpi.horizontal * paperWidth);
  const int16_t dotsDown = Nearest(dpi.vertical * paperHeight);
  const int16_t rasterLines = laserJet ? dotsDown : dotsAcross;
  const int16_t c = laserJet ? dotsAcross : dotsDown;
  const int16_t rasterWords = Nearest(static_cast<float>(c) / 16.0f + 0.5f);

  // Give the previous pass's raster back before measuring what is free.
  raster.RasterLines = 1;
  raster.RasterWords = 1;
  ZeroedWords(4).swap(raster.ByteArray);

  const float freeBytes = static_cast<float>(pc.host.FreeMemoryBytes() - 1000);
  ConsoleWriteLine(pc, "Available memory:" + ConsoleNumber(freeBytes));
  const float need = (static_cast<float>(rasterLines) * static_cast<float>(rasterWords)) * 2.0f;
  ConsoleWriteLine(pc, "2*ByteArray(" + ConsoleNumber(static_cast<int32_t>(rasterLines)) + "," +
                           ConsoleNumber(static_cast<int32_t>(rasterWords)) + ")=" + ConsoleNumber(need));
  if (need > freeBytes) RefuseSize(pc);

  // A negative plot side gives a negative dot count: no raster has a negative bound.
  if (dotsAcross < 0 || dotsDown < 0 || rasterWords < 0) FatalError(kSubscriptOutOfRange);
  try {
    ZeroedWords words(static_cast<size_t>(rasterLines + 1) * static_cast<size_t>(rasterWords + 1));
    raster.ByteArray.swap(words);
  } catch (const std::bad_alloc&) {
    RefuseSize(pc);
  }
  raster.RasterLines = rasterLines;
  raster.RasterWords = rasterWords;
  raster.Transposed = transposed;
  raster.laserJet = laserJet;
  raster.MaskTable = maskTable;

  raster.XDots = transposed ? c : rasterLines;
  raster.YDots = transposed ? rasterLines : c;
  raster.TextScale = static_cast<float>(static_cast<double>(raster.XDots) / 45500.0);
  // XDots = 0 divides by zero below; a zero height is refused the same way rather than
  // leaving a one-dot-high raster that almost every chart overruns.
  if (raster.XDots == 0 || raster.YDots == 0) FatalError(kDivisionByZero);
  raster.TextAspect = (static_cast<float>(raster.YDots) / static_cast<float>(raster.XDots)) * 1.2f;
  raster.XScale = static_cast<float>(raster.XDots - 1) / 3200.0f;
  raster.YScale = static_cast<float>(raster.YDots - 1) / 2311.0f;
}

}  // namespace picpress
