#pragma once
// `picpress print`: the dialogue's render-and-print pass for each chart in turn, with the
// answers taken from the command line instead of typed. The bytes go to the host's printer
// port, as the dialogue's do; the host decides what the port stands for.
#include <functional>
#include <memory>
#include <string>

#include "control/command_line.h"
#include "control/printer_setup.h"
#include "platform/pc/host.h"

namespace picpress {

struct PrintCommandIo {
  // The chart named "-"; null when none is.
  std::unique_ptr<InputFile> standardInput;
  // Writes one line of the command's own (a report) to stderr; the line end is added there.
  std::function<void(const std::string&)> reportLine;
  // Names the job of the chart about to be printed, before its printing phase; true when the
  // destination makes the copies itself. Null: every copy is printed.
  std::function<bool(const std::string& title, int copies)> startJob;
};

// The answers to the start-up questions that the options stand for. The port is LPTn for
// --port n and LPT1 otherwise.
PrinterSetup PrinterSetupFor(const PrintOptions& options);

// Prints every chart in order, each in a pass of its own. A chart that fails before its
// printing phase is reported as "picpress: NAME: <report>" and the next one goes on; a failure
// while a chart is sent ends the command. Returns the exit status: 0 when every chart printed,
// 1 when one did not, 128 + n when an ending signal n stopped the command.
int RunPrintCommand(Host& host, const PrintOptions& options, PrintCommandIo io);

}  // namespace picpress
