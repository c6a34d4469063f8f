/*
 * Reduces the three answers to one printer mode. The printer kind decides first, so a LaserJet
 * ignores EpsonModel, and an LQ ignores the resolution.
 */
#include "control/printer_setup.h"

namespace picpress {

PrinterMode PrinterModeOf(const PrinterSetup& setup) {
  const bool hiRes = setup.Resolution == ResolutionAnswer::HiRes;
  if (setup.PrinterKind == PrinterKindAnswer::LaserJet)
    return hiRes ? PrinterMode::LaserJetHiRes : PrinterMode::LaserJetLoRes;
  if (setup.EpsonModel == EpsonModelAnswer::Lq) return PrinterMode::Lq;
  return hiRes ? PrinterMode::FxHiRes : PrinterMode::FxLoRes;
}

}  // namespace picpress
