/*
 * Joins the screen's lines into one string, converting each from CP437 to UTF-8 before its
 * newline.
 */
#include "platform/screen_dump.h"

#include "platform/cp437.h"
#include "platform/screen_text.h"

namespace picpress {

std::string Utf8ScreenText(const Machine& machine) {
  std::string text;
  for (const std::string& line : ScreenLines(machine)) {
    text += Cp437ToUtf8(line) + "\n";
  }
  return text;
}

}  // namespace picpress
