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

// What may be typed into the field and how it shows.
struct FieldRules {
  bool numericOnly = false;  // only - + . E e and the digits 0 to 9 can be typed
  bool upperCase = false;    // a to z are shown and stored as A to Z
};

// How the edit ended: the code of the key that left the field, and the cells up to and
// including the last non-blank one (0 for an all-blank field).
struct FieldExit {
  uint8_t exitCode = kExitEnter;
  uint8_t trimmedLength = 0;
};

// fieldText: in, the field's first content (its length is the width); out, what the field
// shows. On return the field has exitAttribute and the cursor is hidden.
FieldExit EditField(Pc& pc, std::string& fieldText, FieldRules rules, uint8_t exitAttribute,
                    uint8_t editAttribute);

}  // namespace picpress
