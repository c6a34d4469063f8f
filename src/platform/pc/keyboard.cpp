#include "platform/pc/keyboard.h"

#include <algorithm>

#include "platform/pc/program_end.h"

namespace picpress {
namespace {

constexpr Milliseconds kLookInterval{1};
// The most calls between two readings of the clock.
constexpr int kLongestStride = 4096;
// Without a keyboard: the calls with no work before them between two looks. Such calls are a
// row or a command that drew nothing, a microsecond or less each.
constexpr int kStrideWithoutKeyboard = 64;

// Every key the program reads passes here: Ctrl-C ends the run, as the interrupt signal does.
PcKey EndRunOnCtrlC(PcKey key) {
  if (key.ascii == kBreakKey) EndBySignal(SIGINT);
  return key;
}

}  // namespace

std::optional<PcKey> PollKey(Pc& pc) {
  std::optional<PcKey> key = pc.host.PollKey(pc.machine);
  if (!key) return std::nullopt;
  return EndRunOnCtrlC(*key);
}

std::optional<PcKey> LookAtTheClockForKey(Pc& pc) {
  KeyLookPace& pace = pc.passLooks;
  // A look without a keyboard costs less than reading the clock: no clock, and a look after
  // all work and after every so many calls of none.
  if (!pc.keyboard) {
    pace.countdown = kStrideWithoutKeyboard;
    return PollKey(pc);
  }
  const Milliseconds now = pc.host.SystemClock().Now();
  if (pace.lastLook && now - *pace.lastLook < kLookInterval) {
    pace.stride = std::min(2 * pace.stride, kLongestStride);
    pace.countdown = pace.stride;
    return std::nullopt;
  }
  pace.lastLook = now;
  pace.stride = 1;
  pace.countdown = 1;
  return PollKey(pc);
}

void MakeKeyLookDue(Pc& pc) {
  pc.passLooks = KeyLookPace{};
}

PcKey WaitForKey(Pc& pc) {
  return EndRunOnCtrlC(pc.host.WaitKey(pc.machine));
}

}  // namespace picpress
