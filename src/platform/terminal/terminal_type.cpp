/*
 * Loads the terminfo entry, tests its cup string and frees the entry again.
 */
#include "platform/terminal/terminal_type.h"

namespace picpress {

TerminalTypeFit CheckTerminalType(const CursesLibrary& curses, int fd) {
  int problem = 0;
  // With a non-null third argument setupterm returns its error; with null it would print a message
  // and exit.
  if (curses.setupterm(nullptr, fd, &problem) != OK) return TerminalTypeFit::Unknown;
  const char* address = curses.tigetstr(const_cast<char*>("cup"));
  bool placesCursor = address != nullptr && address != reinterpret_cast<const char*>(-1) && *address != 0;
  curses.del_curterm(*curses.curTerm);
  return placesCursor ? TerminalTypeFit::Usable : TerminalTypeFit::NoCursorAddressing;
}

}  // namespace picpress
