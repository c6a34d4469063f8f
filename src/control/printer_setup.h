#pragma once
// The answers to the start-up questions: one record for the whole run.
#include <string>

#include "render/printer_mode.h"

namespace picpress {

// Each numeric answer counts only as zero or not: the question keeps which of the two.
enum class PrinterKindAnswer { Epson, LaserJet };  // 0, else
enum class EpsonModelAnswer { Fx, Lq };            // 0, else
enum class ResolutionAnswer { HiRes, LoRes };      // 0, else; an LQ always has LoRes

struct PrinterSetup {
  PrinterKindAnswer PrinterKind = PrinterKindAnswer::Epson;
  EpsonModelAnswer EpsonModel = EpsonModelAnswer::Fx;
  ResolutionAnswer Resolution = ResolutionAnswer::HiRes;
  std::string PortName = "LPT1";
  std::string EjectAnswer;  // of the current file; "Y" asks for a form feed
};

// The printer mode the three answers name.
PrinterMode PrinterModeOf(const PrinterSetup& setup);

}  // namespace picpress
