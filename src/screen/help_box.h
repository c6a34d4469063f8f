#pragma once
// The field editor's help box: the editing keys in a framed box over the middle of the screen.
#include <cstdint>

#include "platform/pc/pc.h"
#include "screen/video_access.h"

namespace picpress {

constexpr int kHelpBoxRows = 14;
constexpr int kHelpBoxColumns = 44;
constexpr int kHelpBoxTop = 6;    // row 7, counted from 0
constexpr int kHelpBoxLeft = 18;  // column 19, counted from 0

// Shows the box in `attribute` over the cells it covers, hides the cursor, waits for one key
// (both codes of an extended key), then puts the covered cells back exactly.
void ShowHelpBox(Pc& pc, const VideoTarget& target, uint8_t attribute);

}  // namespace picpress
