/*
 * Runs the real program in a tmux pane and lets a test watch it from outside. The constructor
 * writes a shell script into the TempDir and starts it in a detached session; tests then send keys
 * and poll the screen until the wanted text shows. The script's closing EXIT= line carries the
 * exit code back, and a pid file carries the process id.
 */
#include "tmux_support.h"

#include <unistd.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <thread>

namespace picpress::test {

using namespace std::chrono_literals;

// Inside single quotes the shell treats no character specially except the quote itself, so each
// one closes the string, adds an escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    if (c == '\'')
      out += "'\\''";
    else
      out += c;
  }
  return out + "'";
}

// The status is the raw wait status from pclose, so exit code 1 arrives as 256 on Linux; only zero
// can be read directly as success.
std::string Shell(const std::string& command, int* status) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int rc = ::pclose(pipe);
  if (status) *status = rc;
  return output;
}

bool HaveTmux() {
  int status = 0;
  Shell("command -v tmux >/dev/null 2>&1", &status);
  return status == 0;
}

bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
  auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // The condition is tested before the deadline, so it runs at least once, and once more after
    // the last sleep.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
}

TmuxPicpress::TmuxPicpress(const TempDir& dir, int width, int height, const std::string& term)
    : TmuxPicpress(dir, TmuxOptions{width, height, term, {}, {}}) {}

TmuxPicpress::TmuxPicpress(const TempDir& dir, const TmuxOptions& options) : dir_(dir) {
  std::random_device rd;
  // A socket name of its own gives each pane a separate tmux server, so kill-server in the
  // destructor cannot end another test's session.
  socket_ = "picpress-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd());
  std::map<std::string, std::string> env = options.env;
  // A printer set by the caller wins over this default, whereas a non-empty term replaces any TERM
  // in the caller's map.
  env.try_emplace("PICPRESS_LPT1", (dir.path() / "printer.out").string());
  if (!options.term.empty()) env["TERM"] = options.term;
  std::string exports;
  for (const auto& [name, value] : env) exports += name + "=" + Quote(value) + "; export " + name + "\n";
  // The inner shell writes its own pid and then execs the program, which keeps that pid. The final
  // sleep holds the pane open so that the last screen can still be read.
  std::filesystem::path cwd = options.workingDirectory.empty() ? dir.path() : options.workingDirectory;
  // The pid file is written before the working directory changes, so it is always in the TempDir.
  std::filesystem::path script = dir.Write(
      "run.sh", "#!/bin/sh\n" + exports + "pidfile=" + Quote((dir.path() / "picpress.pid").string()) + "\n" +
                    "cd " + Quote(cwd.string()) +
                    "\n"
                    "before=$(stty -g)\n"
                    "sh -c 'echo $$ > \"$1\"; exec \"$0\"' " +
                    Quote(PICPRESS_BINARY) +
                    " \"$pidfile\"\n"
                    "code=$?\n"
                    "if [ \"$(stty -g)\" = \"$before\" ]; then tty=restored; else tty=changed; fi\n"
                    "echo \"EXIT=$code TTY=$tty\"\n"
                    "exec sleep 600\n");
  Tmux("new-session -d -x " + std::to_string(options.width) + " -y " + std::to_string(options.height) + " " +
       Quote("sh " + script.string()));
}

TmuxPicpress::~TmuxPicpress() {
  Tmux("kill-server");
}

std::string TmuxPicpress::Tmux(const std::string& arguments, int* status) const {
  return Shell("env -u TMUX tmux -u -f /dev/null -L " + socket_ + " " + arguments + " 2>&1", status);
}

bool TmuxPicpress::WaitFor(const std::string& wanted) const {
  return PollUntil([&] { return Screen().find(wanted) != std::string::npos; });
}

bool TmuxPicpress::WaitForLastLine(const std::string& line) const {
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  return PollUntil([&] {
    std::vector<std::string> lines = Lines(Screen());
    return !lines.empty() && trimmed(lines.back()) == trimmed(line);
  });
}

int TmuxPicpress::WaitForExit() const {
  std::string screen;
  bool ended = PollUntil([&] {
    screen = Screen();
    size_t at = screen.find("EXIT=");
    // The space after the number shows that it is complete; without this check a half-drawn
    // EXIT=14 could be taken for 143.
    return at != std::string::npos && screen.find(' ', at) != std::string::npos;
  });
  if (!ended) return -1;
  return std::stoi(screen.substr(screen.find("EXIT=") + 5));
}

pid_t TmuxPicpress::ProgramPid() const {
  // The pid is written before the program starts, so wait for its first screen before asking.
  std::string text = ReadWholeFile(dir_.path() / "picpress.pid");
  return text.empty() ? -1 : static_cast<pid_t>(std::stol(text));
}

}  // namespace picpress::test
