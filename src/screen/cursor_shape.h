#pragma once
// The text cursor's shapes, as scan lines of the character cell.
#include <cstdint>

#include "platform/pc/pc.h"

namespace picpress {

// A start line with this bit set hides the cursor.
constexpr uint8_t kHiddenCursorStart = 0x20;

void HideCursor(Pc& pc);
// The ordinary underline cursor, or the full block of insert mode, sized for the adapter.
void ShowCursor(Pc& pc, bool monochrome, bool insertMode);

}  // namespace picpress
