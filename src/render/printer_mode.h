#pragma once
// The printer a run prints on and its resolution, as one value: fixed once at start-up from
// the printer answers, then read by the raster set-up and the printer streams.
namespace picpress {

// HiRes is 300 dpi on a LaserJet and 120 x 144 on an FX; LoRes 150 dpi and 120 x 72. An LQ
// has one resolution, 180 x 180.
enum class PrinterMode { LaserJetHiRes, LaserJetLoRes, FxHiRes, FxLoRes, Lq };

constexpr bool IsLaserJet(PrinterMode mode) {
  return mode == PrinterMode::LaserJetHiRes || mode == PrinterMode::LaserJetLoRes;
}
constexpr bool IsHiRes(PrinterMode mode) {
  return mode == PrinterMode::LaserJetHiRes || mode == PrinterMode::FxHiRes;
}

}  // namespace picpress
