#include "control/printer_setup.h"

namespace picpress {

PrinterMode PrinterModeOf(const PrinterSetup& setup) {
  if (setup.PrinterKind != 0)
    return setup.Resolution == 0 ? PrinterMode::LaserJetHiRes : PrinterMode::LaserJetLoRes;
  if (setup.EpsonModel != 0) return PrinterMode::Lq;
  return setup.Resolution == 0 ? PrinterMode::FxHiRes : PrinterMode::FxLoRes;
}

}  // namespace picpress
