#pragma once
// Helpers for whole-program runs on the scripted host, and for the tests of the Linux side.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/pc.h"
#include "testing/scripted_host.h"

// Defined when AddressSanitizer is built in: it reserves more address space than any limit a
// test may set on a child process.
#if defined(__SANITIZE_ADDRESS__)
#define PICPRESS_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICPRESS_UNDER_ASAN 1
#endif
#endif

namespace picpress::test {

// A fresh empty directory under the system's temporary directory, removed at the end: for the
// tests of the Linux side and of the real binary. Whole runs keep their files in the scripted
// host's memory.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes a file (creating directories) and returns its path.
  std::filesystem::path Write(const std::string& relative, const std::string& bytes) const;

 private:
  std::filesystem::path path_;
};

// The outcome of a whole run: exit code and the screen.
struct RunResult {
  int exitCode = -1;
  std::string screen;
};
// The whole program on the scripted host, with the program's bounds unless the test gives its own.
RunResult RunWith(ScriptedHost& host, PcBounds bounds = {});

// A minimal PIC file: the 17-byte header, the commands, the end command.
std::string PicFile(const std::string& commands);

// A screen's text (a run's, or a tmux pane's) as lines, trailing empty lines dropped.
std::vector<std::string> Lines(const std::string& screen);
// The file's bytes; empty when it cannot be read.
std::string ReadWholeFile(const std::filesystem::path& path);
// The CPU time (user and system) a process has used, in clock ticks, from /proc/PID/stat.
long CpuTicks(int pid);

}  // namespace picpress::test
