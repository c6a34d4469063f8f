#include "control/run.h"
#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"

namespace picpress {

int RunProgram(Host& host, PcBounds bounds) {
  Pc pc(host, bounds);
  RunRecord run(pc);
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
    if (pc.machine.video.cursorColumn != 0) ConsoleNewLine(pc);
    ConsoleWriteLine(pc, end.report);
    host.Present(pc.machine);
    return end.exitCode;
  } catch (...) {
    // Not an end of the run but a fault (no memory, a test's script run out): it goes on up
    // as it came, the devices let go of first.
    CloseAllChannelsQuietly(pc);
    throw;
  }
}

}  // namespace picpress
