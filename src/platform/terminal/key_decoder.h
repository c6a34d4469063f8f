#pragma once
// Terminal input bytes to PC keys, as a pure function: xterm, VT220 and Linux console
// sequences, Alt by an Esc prefix or the meta bit, UTF-8 characters with a CP437 form.
// Whether a lone Esc has waited long enough to be a key of its own is the caller's call.
#include <cstddef>
#include <string_view>

#include "platform/pc/keys.h"

namespace picpress {

enum class DecodeStatus {
  Empty,    // no bytes
  Partial,  // the bytes may be the start of a longer sequence still arriving
  Key,      // `key` is the key of the first `length` bytes
  Skip,     // the first `length` bytes make no PC key (an unknown sequence, a foreign character)
};

struct DecodedKey {
  DecodeStatus status = DecodeStatus::Empty;
  PcKey key;
  size_t length = 0;
};

// Decodes the key at the start of `bytes`. With `complete` set no further byte belongs to
// what is there (the wait for the rest of a sequence is over), so Partial is never returned.
DecodedKey DecodeKey(std::string_view bytes, bool complete);

// The scan code that Alt gives with the character `ch` (letters of either case, digits and
// the punctuation of the main block); 0 when Alt+`ch` has none.
uint8_t AltScanCode(uint8_t ch);

}  // namespace picpress
