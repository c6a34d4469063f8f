#pragma once
// Code page 437, the PC's character set, and its Unicode forms: every byte is shown as its
// glyph (0x01 the smiley, 0xC9 a double corner), so no byte of the screen ever reaches the
// terminal as a control character.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace picpress {

// The Unicode character the PC shows for `byte`; 0x00 shows as a blank.
char32_t Cp437ToUnicode(uint8_t byte);
// The byte whose glyph is `ch`, among 0x80..0xFF (plus a few look-alikes such as Greek
// beta for 0xE1); nothing for a character the code page lacks or one that is plain ASCII.
std::optional<uint8_t> UnicodeToCp437(char32_t ch);

// The UTF-8 form of a code point.
std::string Utf8(char32_t ch);
// The UTF-8 form of a CP437 text.
std::string Cp437ToUtf8(std::string_view text);

}  // namespace picpress
