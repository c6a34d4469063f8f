#pragma once
// The keyboard as the program sees it: keys as the BIOS hands them over. Ctrl-C and Ctrl-Break
// end the run (exit code 130) wherever a key is read.
#include <optional>

#include "platform/pc/keys.h"
#include "platform/pc/pc.h"

namespace picpress {

// Looks for a key without waiting; takes it when one is waiting.
std::optional<PcKey> PollKey(Pc& pc);
// The same, but blocks until a key arrives (without spinning).
PcKey WaitForKey(Pc& pc);

}  // namespace picpress
