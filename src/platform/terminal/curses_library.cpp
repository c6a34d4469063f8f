/*
 * Binds ncursesw at run time and hands out one shared table of pointers to its functions and
 * variables. Load opens the library and has Find fill the table name by name; the first failure
 * leaves a reason in `why`. LoadCursesLibrary runs Load once, keeps the result and turns a reason
 * into a null return, so callers see either a full table or none.
 */
#include "platform/terminal/curses_library.h"

#include <dlfcn.h>
#include <term.h>

#include <type_traits>

namespace picpress {
namespace {

// The terminfo calls declared by hand in the header are term.h's own.
static_assert(std::is_same_v<decltype(CursesLibrary::del_curterm), decltype(&::del_curterm)>);
static_assert(std::is_same_v<decltype(CursesLibrary::setupterm), decltype(&::setupterm)>);
// cur_term is a variable, so the table holds its address and a reader must dereference it at each
// use to see the current terminal.
static_assert(std::is_same_v<decltype(CursesLibrary::curTerm), decltype(&::cur_term)>);

// The pointers count only while `why` is empty; after a failure the table may be partly filled.
struct LoadedCurses {
  CursesLibrary library{};
  std::string why;  // empty when loaded
};

// `name` from the library or the libtinfo it brings (dlsym looks through both).
template <typename Pointer>
bool Find(void* handle, const char* name, Pointer& pointer, std::string& why) {
  // Null can stand for failure here because none of the names looked up has a null address.
  void* found = ::dlsym(handle, name);
  if (found == nullptr) {
    why = std::string(kCursesLibraryName) + " has no " + name;
    return false;
  }
  // For a function this is its entry point; for a variable such as COLS it is the variable's
  // address, so the value is read later through the pointer.
  pointer = reinterpret_cast<Pointer>(found);
  return true;
}

LoadedCurses Load() {
  LoadedCurses loaded;
  // Kept open for the rest of the run: the screen and the terminal's description live in it.
  void* h = ::dlopen(kCursesLibraryName, RTLD_NOW | RTLD_LOCAL);
  if (h == nullptr) {
    // Read before any other dl call, since dlerror gives only the latest error and may give null.
    const char* reason = ::dlerror();
    loaded.why = "ncurses cannot be loaded (" + std::string(reason != nullptr ? reason : kCursesLibraryName) +
                 "; Debian's libncursesw6 has it)";
    return loaded;
  }
  CursesLibrary& c = loaded.library;
  std::string& why = loaded.why;
  // The chain stops at the first missing name, so `why` names that one. dlsym knows no types: each
  // string must match its member, or a call goes through the wrong signature.
  const bool all = Find(h, "assume_default_colors", c.assume_default_colors, why) &&
                   Find(h, "beep", c.beep, why) && Find(h, "clearok", c.clearok, why) &&
                   Find(h, "curs_set", c.curs_set, why) && Find(h, "del_curterm", c.del_curterm, why) &&
                   Find(h, "delscreen", c.delscreen, why) && Find(h, "endwin", c.endwin, why) &&
                   Find(h, "has_colors", c.has_colors, why) && Find(h, "init_pair", c.init_pair, why) &&
                   Find(h, "intrflush", c.intrflush, why) && Find(h, "keypad", c.keypad, why) &&
                   Find(h, "leaveok", c.leaveok, why) && Find(h, "meta", c.meta, why) &&
                   Find(h, "mvwadd_wch", c.mvwadd_wch, why) && Find(h, "newterm", c.newterm, why) &&
                   Find(h, "noecho", c.noecho, why) && Find(h, "nonl", c.nonl, why) &&
                   Find(h, "putp", c.putp, why) && Find(h, "raw", c.raw, why) &&
                   Find(h, "resizeterm", c.resizeterm, why) && Find(h, "scrollok", c.scrollok, why) &&
                   Find(h, "set_term", c.set_term, why) && Find(h, "setcchar", c.setcchar, why) &&
                   Find(h, "setupterm", c.setupterm, why) && Find(h, "start_color", c.start_color, why) &&
                   Find(h, "tigetstr", c.tigetstr, why) && Find(h, "tiparm", c.tiparm, why) &&
                   Find(h, "typeahead", c.typeahead, why) && Find(h, "waddnstr", c.waddnstr, why) &&
                   Find(h, "werase", c.werase, why) && Find(h, "wmove", c.wmove, why) &&
                   Find(h, "wrefresh", c.wrefresh, why) && Find(h, "COLOR_PAIRS", c.colorPairs, why) &&
                   Find(h, "COLORS", c.colors, why) && Find(h, "COLS", c.screenColumns, why) &&
                   Find(h, "LINES", c.screenLines, why) && Find(h, "cur_term", c.curTerm, why) &&
                   Find(h, "curscr", c.curscr, why) && Find(h, "stdscr", c.stdscr, why);
  // Pointers found before the failure dangle after this; the filled `why` keeps them from being
  // handed out.
  if (!all) ::dlclose(h);
  return loaded;
}

}  // namespace

const CursesLibrary* LoadCursesLibrary(std::string& why) {
  // Loaded at the first use and never changed afterwards.
  static const LoadedCurses loaded = Load();
  // A failure is remembered as well: later calls give the same reason without trying again.
  if (!loaded.why.empty()) {
    why = loaded.why;
    return nullptr;
  }
  return &loaded.library;
}

}  // namespace picpress
