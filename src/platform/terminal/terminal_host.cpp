#include "platform/terminal/terminal_host.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/linux/linux_host.h"
#include "platform/linux/printer_wait.h"
#include "platform/pc/program_end.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/cp437.h"
#include "platform/terminal/curses_library.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/redraw_pace.h"
#include "platform/terminal/screen_dump.h"
#include "platform/terminal/signals.h"
#include "platform/terminal/terminal_type.h"

namespace picpress {
namespace {

// Makes the terminal's text UTF-8 for the glyphs: the user's own character type when it is
// UTF-8, C.UTF-8 otherwise. Only the character type: numbers keep the C form.
void ChooseUtf8CharacterType() {
  if (std::setlocale(LC_CTYPE, "") != nullptr && std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0) return;
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) std::setlocale(LC_CTYPE, "C.utf8");
}

termios CurrentMode() {
  termios mode{};
  ::tcgetattr(STDIN_FILENO, &mode);
  return mode;
}

std::string Capability(const CursesLibrary& c, const char* name) {
  char* value = c.tigetstr(const_cast<char*>(name));
  if (value == nullptr || value == reinterpret_cast<char*>(-1)) return {};
  return value;
}

// Words of `text` broken into lines of at most `width` characters.
std::vector<std::string> Wrap(const std::string& text, int width) {
  std::vector<std::string> lines;
  std::string line;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(pos, end - pos);
    pos = end + 1;
    if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (static_cast<int>(line.size()) > width && width > 0) {
      lines.push_back(line.substr(0, width));
      line.erase(0, width);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class TerminalHost : public LinuxHost {
 public:
  TerminalHost(const CursesLibrary& curses, SCREEN* screen, const termios& saved,
               std::unique_ptr<TerminalSignals> signals)
      : LinuxHost(LinuxPrinterPorts::FromEnvironment()),
        c_(curses),
        screen_(screen),
        saved_(saved),
        signals_(std::move(signals)) {
    c_.raw();
    c_.noecho();
    c_.nonl();
    c_.keypad(Screen(), FALSE);
    c_.meta(Screen(), TRUE);
    c_.intrflush(Screen(), FALSE);
    c_.leaveok(Screen(), FALSE);
    c_.scrollok(Screen(), FALSE);
    // Input is read here, not by curses; an update must not stop for bytes that are waiting.
    c_.typeahead(-1);
    if (c_.has_colors()) {
      c_.start_color();
      palette_ = PaletteSize(*c_.colors, *c_.colorPairs);
    }
    if (palette_ > 0) {
      c_.assume_default_colors(CursesColour(7, palette_), CursesColour(0, palette_));
      for (const ColourPair& p : ColourPairs(palette_))
        if (p.number != 0)
          c_.init_pair(static_cast<short>(p.number), static_cast<short>(p.foreground),
                       static_cast<short>(p.background));
    }
    alternateScreen_ = !Capability(c_, "smcup").empty();
    signals_->SetLeaveSequence(Capability(c_, "sgr0") + Capability(c_, "cnorm") + Capability(c_, "rmcup"));
    Interruption interruption;
    interruption.wake = signals_->WakeDescriptor();
    interruption.keyboard = STDIN_FILENO;
    interruption.keyEnds = [this] { return KeysEndTheCheck(); };
    ports_.CutShortBy(std::move(interruption));
    Resize();
  }

  // The dialogue stays readable: written out on the normal screen when the program had a
  // screen of its own, or left where it is with the cursor below it when it had not.
  ~TerminalHost() override {
    bool dump = haveLast_ && (alternateScreen_ || tooSmall_);
    std::string move = haveLast_ && !dump ? CursorBelow(last_) : "";
    c_.curs_set(1);
    c_.endwin();
    ::tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
    signals_.reset();  // the old dispositions back before anything else is written
    if (dump) {
      std::string text = Utf8ScreenText(last_);
      std::fwrite(text.data(), 1, text.size(), stdout);
    } else if (!move.empty()) {
      c_.putp(move.c_str());  // through the padding rules: the capability may hold delays
    }
    std::fflush(stdout);
    c_.delscreen(screen_);
  }

  void PowerOn(Machine& machine) override {
    VideoState& v = machine.video;
    bool colour = palette_ > 0;
    v.adapter = colour ? Adapter::Ega : Adapter::Mda;
    v.mode = colour ? 3 : 7;
    v.page = 0;
    BlankPage(v);
    v.cursorRow = 0;
    v.cursorColumn = 0;
    v.cursorStart = colour ? 6 : 12;
    v.cursorEnd = colour ? 7 : 13;
    machine.SetBiosWord(kBiosCrtPortLow, colour ? 0x3D4 : 0x3B4);
    ports_.FillPortTable(machine);
  }

  void Present(const Machine& machine) override {
    last_ = machine;
    haveLast_ = true;
    pace_.Drawn();
    if (tooSmall_) {
      ShowTooSmall();
      return;
    }
    const auto& page = machine.video.memory;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c) {
        int at = r * kRowBytes + c * 2;
        if (shownValid_ && page[at] == shown_[at] && page[at + 1] == shown_[at + 1]) continue;
        DrawCell(r, c, page[at], page[at + 1]);
        shown_[at] = page[at];
        shown_[at + 1] = page[at + 1];
      }
    shownValid_ = true;
    const VideoState& v = machine.video;
    SetCursorMode(v.CursorHidden() ? 0 : v.cursorStart == 0 ? 2 : 1);
    c_.wmove(Screen(), v.cursorRow, v.cursorColumn < kScreenColumns ? v.cursorColumn : kScreenColumns - 1);
    c_.wrefresh(Screen());
  }

  PcKey WaitKey(const Machine& machine) override {
    for (;;) {
      if (std::optional<PcKey> key = keys_.Next()) return *key;
      Present(machine);
      std::optional<Milliseconds> left = keys_.WaitLeft();
      ReadInput(left ? static_cast<int>(left->count()) : -1);
    }
  }

  std::optional<PcKey> PollKey(const Machine& machine) override {
    ReadInput(0);
    if (pace_.Due()) Present(machine);
    return keys_.Next();
  }

  void Beep() override { c_.beep(); }
  // A network printer's lookup or connection that an ending signal cut short ends the run with
  // the signal's code, not with a "Printer off!" prompt or a fatal report.
  uint8_t ReadPrinterStatus(uint16_t base) override {
    const uint8_t status = ports_.ReadStatus(base);
    EndIfTheCheckWasCutShort();
    return status;
  }
  std::unique_ptr<OutputDevice> OpenPrinter(const std::string& portName, OsError& error) override {
    std::unique_ptr<OutputDevice> device = ports_.Open(portName, error);
    if (!device) EndIfTheCheckWasCutShort();
    return device;
  }

  // One poll on the device, the terminal and the signal pipe; keys read meanwhile wait in
  // keys_ for the program's next look.
  PrinterWait WaitForPrinter(const Machine& machine, OutputDevice& device,
                             std::optional<Milliseconds> deadline) override {
    PrinterWaitWatch watch;
    // Without the terminal in the poll, keys stay in the terminal's own queue.
    watch.descriptors = {{signals_->WakeDescriptor(), POLLIN, 0}, {!deadline ? STDIN_FILENO : -1, POLLIN, 0}};
    watch.news = [this, &machine] {
      if (pace_.Due()) Present(machine);
      return keys_.Ready() || endNews_ || terminalGone_;
    };
    // A lone Esc waiting for the rest of a sequence becomes a key when its time is up.
    watch.within = [this] { return keys_.WaitLeft(); };
    watch.woke = [this](std::span<const pollfd> fds) {
      if (fds[0].revents != 0) {
        SignalNews news = signals_->Take();
        if (news.resized) Resize();
        if (news.endSignal != 0) endNews_ = true;
      }
      if (fds[1].revents != 0) ReadTerminal();
    };
    return WaitForPrinterDevice(clock_, device.Readiness(), deadline, watch);
  }

 private:
  WINDOW* Screen() const { return *c_.stdscr; }
  int Lines() const { return *c_.screenLines; }
  int Columns() const { return *c_.screenColumns; }

  void DrawCell(int row, int column, uint8_t ch, uint8_t attribute) {
    CellLook look = palette_ > 0 ? ColourLook(attribute, palette_) : MonoLook(attribute);
    wchar_t text[2] = {static_cast<wchar_t>(look.invisible ? U' ' : Cp437ToUnicode(ch)), 0};
    attr_t attrs = A_NORMAL;
    if (look.bold) attrs |= A_BOLD;
    if (look.reverse) attrs |= A_REVERSE;
    if (look.underline) attrs |= A_UNDERLINE;
    cchar_t cell;
    c_.setcchar(&cell, text, attrs, static_cast<short>(look.pair), nullptr);
    c_.mvwadd_wch(Screen(), row, column, &cell);
  }

  // The bytes that put the cursor at the start of the row below the last non-empty one.
  std::string CursorBelow(const Machine& machine) const {
    int used = 0;
    for (int r = 0; r < kScreenRows; ++r)
      for (int c = 0; c < kScreenColumns; ++c) {
        uint8_t ch = machine.video.memory[r * kRowBytes + c * 2];
        if (ch != ' ' && ch != 0) used = r + 1;
      }
    std::string address = Capability(c_, "cup");
    if (used >= Lines() || address.empty()) return "\r\n";
    const char* move = c_.tiparm(address.c_str(), used, 0);
    return move != nullptr ? move : "\r\n";
  }

  void ShowTooSmall() {
    if (noticeShown_) return;
    noticeShown_ = true;
    c_.werase(Screen());
    std::string text = "picpress needs a terminal of at least " + std::to_string(kScreenColumns) +
                       " columns and " + std::to_string(kScreenRows) + " rows; this one has " +
                       std::to_string(Columns()) + " columns and " + std::to_string(Lines()) +
                       " rows. Please make it larger.";
    std::vector<std::string> lines = Wrap(text, Columns());
    for (int r = 0; r < static_cast<int>(lines.size()) && r < Lines(); ++r)
      if (c_.wmove(Screen(), r, 0) != ERR) c_.waddnstr(Screen(), lines[r].c_str(), -1);
    SetCursorMode(0);
    c_.wrefresh(Screen());
  }

  void SetCursorMode(int mode) {
    if (mode == cursorMode_) return;
    cursorMode_ = mode;
    c_.curs_set(mode);
  }

  // Follows the terminal's size after a SIGWINCH (and once at the start).
  void Resize() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0)
      c_.resizeterm(size.ws_row, size.ws_col);
    tooSmall_ = Lines() < kScreenRows || Columns() < kScreenColumns;
    keys_.Hold(tooSmall_);
    noticeShown_ = false;
    shownValid_ = false;
    cursorMode_ = -1;
    c_.werase(Screen());
    c_.clearok(*c_.curscr, TRUE);
    pace_.Spoil();
  }

  void TakeSignalNews() {
    SignalNews news = signals_->Take();
    if (news.resized) Resize();
    if (news.endSignal != 0) EndBySignal(news.endSignal);
  }

  // Waits up to `timeoutMs` (-1: for ever) for input or a signal, then takes what came.
  void ReadInput(int timeoutMs) {
    pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {signals_->WakeDescriptor(), POLLIN, 0}};
    int ready = terminalGone_ ? 0 : ::poll(fds, 2, timeoutMs);
    TakeSignalNews();
    if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) != 0) ReadTerminal();
    // The terminal went away: the run ends as on a hang-up.
    if (terminalGone_) EndBySignal(SIGHUP);
  }

  // Reads what the terminal sent while a network printer is looked up or connected to: true when
  // it holds Ctrl-C or the terminal has gone, which end the run. Other keys wait for the next look.
  bool KeysEndTheCheck() {
    char buffer[512];
    const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
    if (n <= 0) {
      terminalGone_ = true;
      return true;
    }
    keys_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
    if (std::memchr(buffer, kBreakKey, static_cast<size_t>(n)) != nullptr) breakDuringCheck_ = true;
    return breakDuringCheck_;
  }
  void EndIfTheCheckWasCutShort() {
    TakeSignalNews();
    if (terminalGone_) EndBySignal(SIGHUP);
    if (breakDuringCheck_) EndBySignal(SIGINT);
  }

  // Takes what the terminal has sent, or notes that it has gone.
  void ReadTerminal() {
    char buffer[512];
    ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      terminalGone_ = true;
      return;
    }
    keys_.Feed(std::string_view(buffer, static_cast<size_t>(n)));
  }

  const CursesLibrary& c_;
  SCREEN* screen_;
  termios saved_;
  std::unique_ptr<TerminalSignals> signals_;
  int palette_ = 0;
  bool alternateScreen_ = false;

  std::array<uint8_t, kPageBytes> shown_{};
  bool shownValid_ = false;
  Machine last_;
  bool haveLast_ = false;
  RedrawPace pace_{clock_};
  bool tooSmall_ = false;
  bool noticeShown_ = false;
  int cursorMode_ = -1;

  KeyInput keys_{clock_};
  bool terminalGone_ = false;
  bool endNews_ = false;           // an ending signal came while the program waited on the printer
  bool breakDuringCheck_ = false;  // Ctrl-C came while a network printer was looked up or connected to
};

}  // namespace

TerminalHostStart MakeTerminalHost() {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO))
    return {nullptr, "needs a terminal for its dialogue (standard input and output)"};
  std::string why;
  const CursesLibrary* curses = LoadCursesLibrary(why);
  if (curses == nullptr) return {nullptr, "the dialogue cannot start: " + why};
  const char* term = std::getenv("TERM");
  const std::string termName = term ? term : "";
  const std::string unusable = "cannot use the terminal type \"" + termName + "\"";
  // Looked at before the terminal is touched: a terminal that cannot place the cursor would
  // take keys while the screen stays blank.
  TerminalTypeFit fit = CheckTerminalType(*curses, STDOUT_FILENO);
  if (fit == TerminalTypeFit::Unknown) return {nullptr, unusable};
  if (fit == TerminalTypeFit::NoCursorAddressing)
    return {nullptr, "the terminal type \"" + termName + "\" cannot place the cursor (no cup capability)"};
  ChooseUtf8CharacterType();
  termios saved = CurrentMode();
  // Caught before curses starts, so that curses leaves these signals to us.
  auto signals = std::make_unique<TerminalSignals>(saved);
  SCREEN* screen = curses->newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return {nullptr, unusable};
  curses->set_term(screen);
  return {std::make_unique<TerminalHost>(*curses, screen, saved, std::move(signals)), {}};
}

}  // namespace picpress
