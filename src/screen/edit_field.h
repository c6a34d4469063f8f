#pragma once
// The one-line field editor: edits a text field in place on the screen, starting at the
// cursor and as wide as the text, and reports the key that left it.
#include <cstdint>
#include <string>

#include "platform/pc/pc.h"

namespace picpress {

// exitCode values.
constexpr uint8_t kExitEnter = 0;
constexpr uint8_t kExitUp = 1;
constexpr uint8_t kExitEsc = 2;
constexpr uint8_t kExitDown = 3;
constexpr uint8_t kExitTab = 4;
constexpr uint8_t kExitF1 = 11;  // F1..F10 give 11..20

// fieldText: in, the field's first content (its length is the width); out, what the field
// shows. trimmedLength: cells up to the last non-blank one. numericOnly and upperCase act
// only when exactly 1. Of the four int arguments only the low 8 bits count. On return the
// field has exitAttribute and the cursor is hidden.
void EditField(Pc& pc, std::string& fieldText, uint8_t& trimmedLength, uint8_t& exitCode, int numericOnly,
               int upperCase, int exitAttribute, int editAttribute);

}  // namespace picpress
