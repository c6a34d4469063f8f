#pragma once
// ncursesw, loaded when the dialogue starts rather than at every start: `picpress print` and
// `picpress ports` never draw a screen, and binding the library and libtinfo (which Debian
// links with BIND_NOW) was a large part of their start-up.
#define NCURSES_WIDECHAR 1
// Functions only: curses.h's macros would call the library directly.
#define NCURSES_NOMACROS 1
#include <curses.h>

#include <string>

struct term;  // term.h's TERMINAL, whose macros (lines, columns, ...) stay out

namespace picpress {

// The calls and variables picpress uses from ncursesw and libtinfo, by their own names.
struct CursesLibrary {
  decltype(&::assume_default_colors) assume_default_colors;
  decltype(&::beep) beep;
  decltype(&::clearok) clearok;
  decltype(&::curs_set) curs_set;
  int (*del_curterm)(::term*);
  decltype(&::delscreen) delscreen;
  decltype(&::endwin) endwin;
  decltype(&::has_colors) has_colors;
  decltype(&::init_pair) init_pair;
  decltype(&::intrflush) intrflush;
  decltype(&::keypad) keypad;
  decltype(&::leaveok) leaveok;
  decltype(&::meta) meta;
  decltype(&::mvwadd_wch) mvwadd_wch;
  decltype(&::newterm) newterm;
  decltype(&::noecho) noecho;
  decltype(&::nonl) nonl;
  decltype(&::putp) putp;
  decltype(&::raw) raw;
  decltype(&::resizeterm) resizeterm;
  decltype(&::scrollok) scrollok;
  decltype(&::set_term) set_term;
  decltype(&::setcchar) setcchar;
  int (*setupterm)(const char*, int, int*);
  decltype(&::start_color) start_color;
  decltype(&::tigetstr) tigetstr;
  decltype(&::tiparm) tiparm;
  decltype(&::typeahead) typeahead;
  decltype(&::waddnstr) waddnstr;
  decltype(&::werase) werase;
  decltype(&::wmove) wmove;
  decltype(&::wrefresh) wrefresh;
  // The library's own variables: the program holds no copies of them, so they are read here.
  decltype(&::COLOR_PAIRS) colorPairs;
  decltype(&::COLORS) colors;
  decltype(&::COLS) screenColumns;
  decltype(&::LINES) screenLines;
  ::term** curTerm;
  decltype(&::curscr) curscr;
  decltype(&::stdscr) stdscr;
};

// The soname loaded: the one Debian's libncursesw6 installs (libtinfo.so.6 comes with it).
constexpr const char* kCursesLibraryName = "libncursesw.so.6";

// The library, loaded once and kept for the rest of the run; null with `why` filled when it is
// not installed or lacks one of the names.
const CursesLibrary* LoadCursesLibrary(std::string& why);

}  // namespace picpress
