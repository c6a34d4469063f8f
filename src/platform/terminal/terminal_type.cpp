#include "platform/terminal/terminal_type.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <term.h>

namespace picpress {

TerminalTypeFit CheckTerminalType(int fd) {
  int problem = 0;
  if (setupterm(nullptr, fd, &problem) != OK) return TerminalTypeFit::Unknown;
  const char* address = tigetstr(const_cast<char*>("cup"));
  bool placesCursor = address != nullptr && address != reinterpret_cast<const char*>(-1) && *address != 0;
  del_curterm(cur_term);
  return placesCursor ? TerminalTypeFit::Usable : TerminalTypeFit::NoCursorAddressing;
}

}  // namespace picpress
