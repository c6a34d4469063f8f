#include "platform/pc/keyboard.h"

#include "platform/pc/program_end.h"

namespace picpress {
namespace {

std::string KeyText(const PcKey& key) {
  if (key.ascii == kBreakKey) EndProgram(kExitInterrupted);
  if (key.IsExtended()) return std::string{'\0', static_cast<char>(key.scan)};
  return std::string(1, static_cast<char>(key.ascii));
}

}  // namespace

std::string PollKey(Pc& pc) {
  std::optional<PcKey> key = pc.host.PollKey(pc.machine);
  if (!key) return {};
  return KeyText(*key);
}

std::string WaitForKey(Pc& pc) {
  return KeyText(pc.host.WaitKey(pc.machine));
}

uint8_t ReadKeyNoEcho(Pc& pc) {
  Machine& m = pc.machine;
  if (m.pendingScan) {
    m.pendingScan = false;
    return m.pendingScanCode;
  }
  std::string key = WaitForKey(pc);
  if (key.size() == 2) {
    m.pendingScan = true;
    m.pendingScanCode = static_cast<uint8_t>(key[1]);
  }
  return static_cast<uint8_t>(key[0]);
}

}  // namespace picpress
