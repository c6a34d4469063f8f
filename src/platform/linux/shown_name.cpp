/*
 * Builds a printable copy of a name byte by byte, escaping what would act on a terminal.
 */
#include "platform/linux/shown_name.h"

#include <cstdio>

namespace picpress {

std::string ShownName(const std::string& name) {
  std::string shown;
  shown.reserve(name.size());
  for (char c : name) {
    // Where char is signed, a UTF-8 byte such as 0xC3 is negative and would pass the test for
    // below 0x20.
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\\':
        shown += "\\\\";
        continue;
      case '\n':
        shown += "\\n";
        continue;
      case '\r':
        shown += "\\r";
        continue;
      case '\t':
        shown += "\\t";
        continue;
      default:
        break;
    }
    if (u < 0x20 || u == 0x7F) {
      // Four characters and the closing null: byte 0x1B becomes \x1b.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", u);
      shown += escape;
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace picpress
