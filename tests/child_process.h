#pragma once
// A program of the project's run as a child from a test: its standard streams on pipes (or a
// pseudo-terminal where a test needs one), its environment without this process's PICPRESS_LPTn
// settings, its exit status, CPU time and everything it wrote.
#include <sys/types.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace picpress::test {

struct ChildRun {
  int status = -1;        // the wait status
  double cpuSeconds = 0;  // user and system time the child used
  std::string out;
  std::string err;
  int ExitCode() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

struct ChildSetup {
  std::string input;                               // standard input, through a pipe
  std::map<std::string, std::string> env;          // set for the child, over this process's own
  bool outputOnTerminal = false;                   // standard output on a pseudo-terminal
  bool errorsOnTerminal = false;                   // standard error on a pseudo-terminal
  std::optional<std::filesystem::path> directory;  // the child's working directory
  // Runs once the child has started, before its output is read (to hold a pipe full).
  std::function<void(pid_t)> whileRunning;
};

// Runs `binary` with `args` to its end (killed, and a test failure, after 30 s).
ChildRun RunBinary(const char* binary, const std::vector<std::string>& args, const ChildSetup& setup = {});

// The program of this build, run as RunBinary runs it.
inline ChildRun Picpress(const std::vector<std::string>& args, const ChildSetup& setup = {}) {
  return RunBinary(PICPRESS_BINARY, args, setup);
}

// The path of one of the bundled sample charts (samples/NAME).
inline std::string Sample(const std::string& name) {
  return (std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / name).string();
}

}  // namespace picpress::test
