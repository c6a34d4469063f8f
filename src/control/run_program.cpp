#include "control/run.h"
#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"

namespace picpress {

int RunProgram(Host& host) {
  Pc pc(host);
  Run run(pc);
  try {
    try {
      StartUp(run);
      MainLoop(run);
    } catch (const ProgramEnd& end) {
      if (end.kind == EndKind::Fatal) throw;
      // An end that is not a fatal report still delivers what was written.
      CloseAllChannels(pc);
      CloseAllChannelsQuietly(pc);
      host.Present(pc.machine);
      return end.exitCode;
    }
  } catch (const ProgramEnd& end) {
    CloseAllChannelsQuietly(pc);
    try {
      if (pc.machine.video.cursorColumn != 0) ConsoleNewLine(pc);
      ConsoleWriteLine(pc, end.report);
    } catch (...) {
    }
    host.Present(pc.machine);
    return end.exitCode;
  } catch (...) {
    CloseAllChannelsQuietly(pc);
    throw;
  }
}

}  // namespace picpress
