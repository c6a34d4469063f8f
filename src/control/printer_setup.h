#pragma once
// The answers to the start-up questions: one record for the whole run.
#include <cstdint>
#include <string>

#include "render/printer_mode.h"

namespace picpress {

struct PrinterSetup {
  int16_t PrinterKind = 0;  // 0 Epson, else LaserJet
  int16_t EpsonModel = 0;   // 0 FX, else LQ
  int16_t Resolution = 0;   // 0 HiRes, else LoRes; an LQ always has 1
  std::string PortName = "LPT1";
  std::string EjectAnswer;  // of the current file; "Y" asks for a form feed
};

// The printer mode the three numeric answers name; each counts only as zero or not.
PrinterMode PrinterModeOf(const PrinterSetup& setup);

}  // namespace picpress
