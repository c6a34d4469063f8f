#pragma once
// The keyboard as the program sees it. Ctrl-C and Ctrl-Break end the run (exit code 130)
// wherever a key is read.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"

namespace picpress {

// Looks for a key without waiting: "" when none is waiting, one byte for an ordinary key,
// two bytes (0, scan code) for an extended key.
std::string PollKey(Pc& pc);
// The same, but blocks until a key arrives (without spinning).
std::string WaitForKey(Pc& pc);
// DOS console input without echo: waits for a key; an extended key is 0 on this read and its
// scan code on the next one.
uint8_t ReadKeyNoEcho(Pc& pc);

}  // namespace picpress
