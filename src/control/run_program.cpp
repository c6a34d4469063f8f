#include "control/run.h"
#include "platform/pc/channels.h"
#include "platform/pc/console.h"
#include "platform/pc/program_end.h"

namespace picpress {

int RunProgram(Host& host, PcBounds bounds) {
  Pc pc(host, bounds);
  Run run(pc);
  try {
    try {
      StartUp(run);
      MainLoop(run);
    } catch (const ProgramEnd& end) {
      if (end.fatalNumber != 0) throw;
      // An ordinary end still delivers what was written.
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
