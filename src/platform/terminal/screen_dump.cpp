/*
 * Builds the text row by row, adding each newline after the conversion, which would turn it into a
 * glyph.
 */
#include "platform/terminal/screen_dump.h"

#include "platform/pc/screen_text.h"
#include "platform/terminal/cp437.h"

namespace picpress {

std::string Utf8ScreenText(const Machine& machine) {
  std::string text;
  for (const std::string& line : ScreenLines(machine)) {
    text += Cp437ToUtf8(line) + "\n";
  }
  return text;
}

}  // namespace picpress
