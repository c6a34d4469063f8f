#pragma once
// The keyboard as the program sees it: keys as the BIOS hands them over. Ctrl-C and Ctrl-Break
// end the run (exit code 130) wherever a key is read.
#include <optional>

#include "platform/pc/keys.h"
#include "platform/pc/pc.h"

namespace picpress {

// Looks for a key without waiting; takes it when one is waiting.
std::optional<PcKey> PollKey(Pc& pc);
// PollKey as a pass makes it, between two commands and before every row of a print: a real
// look costs the host a system call or two and a pass would make millions, so it looks at
// most once a millisecond of the host's clock, and finds nothing in between. The clock is
// read only every so many calls, as many as went by in well under a millisecond at the last
// readings, and at once after `afterWork` (a call that follows drawing or sending); the first
// call looks at once. So a key is still seen within about a millisecond of work. On a host
// without a keyboard the clock is never read: a call after work looks, and of the others one
// in 64.
std::optional<PcKey> LookAtTheClockForKey(Pc& pc);
inline std::optional<PcKey> PollKeyDuringPass(Pc& pc, bool afterWork) {
  // Inline: between two readings of the clock a call is this one test.
  if (!afterWork && --pc.passLooks.countdown > 0) return std::nullopt;
  return LookAtTheClockForKey(pc);
}
// The next PollKeyDuringPass looks, whatever the time: a key is known to be waiting.
void MakeKeyLookDue(Pc& pc);
// The same, but blocks until a key arrives (without spinning).
PcKey WaitForKey(Pc& pc);

}  // namespace picpress
