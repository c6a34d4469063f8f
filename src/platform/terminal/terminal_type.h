#pragma once
// Whether the terminal type in TERM can carry the dialogue, looked up in the terminfo
// database before anything is sent to the terminal or its mode changes.
#include "platform/terminal/curses_library.h"

namespace picpress {

enum class TerminalTypeFit {
  Usable,
  Unknown,             // no terminfo entry, or a hard-copy terminal
  NoCursorAddressing,  // no cup: the screen could not be drawn, only typed over
};

// The terminal type named by TERM, for the terminal on `fd`.
TerminalTypeFit CheckTerminalType(const CursesLibrary& curses, int fd);

}  // namespace picpress
