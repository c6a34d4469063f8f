#pragma once
#include <string>

#include "platform/pc/pc.h"

namespace picpress {

// True when at least one ordinary file matches the DOS pattern. Every failure reads as no
// match; nothing is shown.
bool FileExists(Pc& pc, const std::string& pattern);

}  // namespace picpress
