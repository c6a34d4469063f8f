#pragma once
// The real picpress on a real terminal: tmux runs it in a detached pane of a chosen size, keys
// go in with send-keys, and the pane is read back with capture-pane. Each TmuxPicpress has its
// own tmux server (socket) and stops it when it goes.
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "test_support.h"

namespace picpress::test {

// Generous for sanitizer builds on a loaded machine; a passing run takes far less.
constexpr std::chrono::seconds kTmuxPatience{20};

// `s` in single quotes for the shell.
std::string Quote(const std::string& s);
// Runs a shell command; its standard output. `status`, when given, gets pclose's status.
std::string Shell(const std::string& command, int* status = nullptr);
bool HaveTmux();

// Polls `done` every 20 ms; false when it is still false after `patience`.
bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kTmuxPatience);

struct TmuxOptions {
  int width = 80;
  int height = 25;
  std::string term;                        // the terminal type picpress is told, when given
  std::map<std::string, std::string> env;  // set for picpress; PICPRESS_LPT1 defaults to DIR/printer.out
  std::filesystem::path workingDirectory;  // where picpress starts; the TempDir when empty
};

// One tmux server with one pane running picpress through a small script that records the
// program's pid and, once it ends, its exit code and whether the terminal's mode is as it was
// before, as "EXIT=n TTY=restored" on the normal screen.
class TmuxPicpress {
 public:
  TmuxPicpress(const TempDir& dir, const TmuxOptions& options);
  TmuxPicpress(const TempDir& dir, int width, int height, const std::string& term = "");
  ~TmuxPicpress();
  TmuxPicpress(const TmuxPicpress&) = delete;
  TmuxPicpress& operator=(const TmuxPicpress&) = delete;

  std::string Tmux(const std::string& arguments, int* status = nullptr) const;
  std::string Screen() const { return Tmux("capture-pane -p"); }
  std::string ScreenWithAttributes() const { return Tmux("capture-pane -p -e"); }
  // tmux send-keys arguments: key names ("Enter", "Right", "Escape", "C-c") or text.
  void Keys(const std::string& keys) const { Tmux("send-keys " + keys); }
  bool AlternateScreen() const { return Tmux("display-message -p '#{alternate_on}'") == "1\n"; }

  // Polls the pane until `wanted` is on it; false after the patience.
  bool WaitFor(const std::string& wanted) const;
  // Polls until the pane's last non-empty line is exactly `line` (trailing blanks aside).
  bool WaitForLastLine(const std::string& line) const;
  // Waits for the script's "EXIT=" line; the program's exit code, -1 when it never came.
  int WaitForExit() const;

  pid_t ProgramPid() const;

 private:
  const TempDir& dir_;
  std::string socket_;
};

}  // namespace picpress::test
