#include "screen/cursor_shape.h"

#include "platform/pc/pc_services.h"

namespace picpress {

void HideCursor(Pc& pc) {
  BiosSetCursorShape(pc, kHiddenCursorStart, 0);
}

void ShowCursor(Pc& pc, bool monochrome, bool insertMode) {
  // A monochrome character cell has 14 scan lines, a colour one 8.
  const uint8_t last = monochrome ? 13 : 7;
  if (insertMode)
    BiosSetCursorShape(pc, 0, last);
  else
    BiosSetCursorShape(pc, static_cast<uint8_t>(last - 1), last);
}

}  // namespace picpress
