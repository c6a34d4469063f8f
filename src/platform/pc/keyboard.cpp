#include "platform/pc/keyboard.h"

#include "platform/pc/program_end.h"

namespace picpress {
namespace {

PcKey Taken(PcKey key) {
  if (key.ascii == kBreakKey) EndProgram(kExitInterrupted);
  return key;
}

}  // namespace

std::optional<PcKey> PollKey(Pc& pc) {
  std::optional<PcKey> key = pc.host.PollKey(pc.machine);
  if (!key) return std::nullopt;
  return Taken(*key);
}

PcKey WaitForKey(Pc& pc) {
  return Taken(pc.host.WaitKey(pc.machine));
}

}  // namespace picpress
