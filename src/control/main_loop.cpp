#include "control/run.h"
#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/dos_files.h"
#include "platform/pc/line_input.h"
#include "platform/pc/numbers.h"
#include "platform/pc/program_end.h"
#include "printer/print_pass.h"
#include "screen/file_exists.h"

namespace picpress {
namespace {

// The file-name question, asked until a name names an existing ordinary file.
std::string AskFileName(RunRecord& run) {
  Pc& pc = run.pc;
  for (;;) {
    std::string name = InputText(pc, "Enter PIC filename: ");
    if (name.empty()) EndProgram();
    if (name.find('.') == std::string::npos) name += ".PIC";
    // A wildcard name is not a file: ask again rather than open a pattern.
    if (name.find_first_of("*?") != std::string::npos) continue;
    if (FileExists(pc, name)) return name;
  }
}

}  // namespace

void MainLoop(RunRecord& run) {
  Pc& pc = run.pc;
  for (;;) {
    if (FileExists(pc, "*.PIC")) ShowDirectoryListing(pc, "*.PIC");
    run.fileName = AskFileName(run);
    CheckPrinterPort(pc, run.setup.PortName);
    OpenFileChannel(pc, kPicChannel, run.fileName);
    PlotSizeScreen(pc, run.plot, run.RotateFlag);
    run.setup.EjectAnswer = InputText(pc, "Eject after printing(Y/N): ");
    if (run.setup.EjectAnswer == "y") run.setup.EjectAnswer = "Y";
    run.LM10 = Nearest(run.plot.LM * 10.0f);
    RenderAndPrint(run);
    LocateColumn(pc, 1);
    ConsoleWrite(pc, "        ");
    ConsoleNewLine(pc);
  }
}

}  // namespace picpress
