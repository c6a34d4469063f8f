#pragma once
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"

namespace picpress {

// found := -1 when at least one ordinary file matches the DOS spec, else 0. Every failure
// reads as no match; nothing is shown.
void FileExists(Pc& pc, const std::string& spec, int16_t& found);

}  // namespace picpress
