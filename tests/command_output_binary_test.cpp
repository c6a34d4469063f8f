// The real picpress and where its output goes: never into one of its own charts, and never
// lost without a word when standard output cannot take it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "child_process.h"
#include "test_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;

// Runs picpress through the shell, so that a test can redirect its standard streams.
ChildRun Shell(const std::string& script, const fs::path& directory) {
  ChildSetup setup;
  setup.directory = directory;
  return RunBinary("/bin/sh", {"-c", script, PICPRESS_BINARY}, setup);
}

TEST(CommandOutput, AChartThatIsAlsoTheOutputIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    const char* script;  // $0 is picpress; the chart is chart.pic, link.pic a link to it
    const char* named;   // the chart the message names
  } cases[] = {
      {"\"$0\" print -p fx -o chart.pic chart.pic", "chart.pic"},
      {"\"$0\" print -p fx --append -o chart.pic other.pic chart.pic", "chart.pic"},
      {"\"$0\" print -p fx --output=link.pic chart.pic", "chart.pic"},
      {"\"$0\" print -p fx -o chart.pic link.pic", "link.pic"},
      {"\"$0\" print -p fx -o - chart.pic >>chart.pic", "chart.pic"},
      {"\"$0\" print -p fx - <chart.pic >>link.pic", "-"},
      {"PICPRESS_LPT3=chart.pic \"$0\" print -p fx --port 3 chart.pic", "chart.pic"},
  };
  const std::string line = ReadWholeFile(Sample("LINE.PIC"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TempDir dir;
    dir.Write("chart.pic", line);
    dir.Write("other.pic", line);
    fs::create_symlink("chart.pic", dir.path() / "link.pic");
    ChildRun run = Shell(c.script, dir.path());
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.err, std::string("picpress: ") + c.named + ": input file is output file\n");
    EXPECT_TRUE(ReadWholeFile(dir.path() / "chart.pic") == line) << "the chart was changed";
  }
  // Another file of the same name elsewhere is not the chart.
  TempDir dir;
  dir.Write("chart.pic", line);
  fs::create_directory(dir.path() / "out");
  ChildRun elsewhere =
      Shell("cp chart.pic out/ && \"$0\" print -p fx -o out/chart.pic chart.pic", dir.path());
  EXPECT_EQ(elsewhere.ExitCode(), 0) << elsewhere.err;
  EXPECT_TRUE(ReadWholeFile(dir.path() / "out" / "chart.pic") != line);
}

TEST(CommandOutput, StandardOutputThatCannotBeWrittenIsAnErrorWithAMessage) {
  struct Case {
    const char* script;
    const char* message;  // the start of what stderr says
  } cases[] = {
      {"\"$0\" --help >/dev/full", "picpress: write error: No space left on device\n"},
      {"\"$0\" print --help >/dev/full", "picpress: write error: No space left on device\n"},
      {"\"$0\" --version >/dev/full", "picpress: write error: No space left on device\n"},
      {"\"$0\" ports >/dev/full", "picpress: write error: No space left on device\n"},
      {"\"$0\" print -p fx -o - chart.pic >/dev/full", "picpress: chart.pic: Fatal error 61: Disk full"},
      {"\"$0\" print -p laserjet chart.pic >/dev/full", "picpress: chart.pic: Fatal error 61: Disk full"},
  };
  TempDir dir;
  dir.Write("chart.pic", ReadWholeFile(Sample("LINE.PIC")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ChildRun run = Shell(c.script, dir.path());
    EXPECT_EQ(run.ExitCode(), 1);
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
  }
}

// Runs picpress in `directory` with standard stream `stream` on a pipe that nobody reads, the
// others on /dev/null, SIGPIPE as a shell leaves it (its default); the wait status.
int WithoutAReader(int stream, const std::vector<std::string>& args, const fs::path& directory) {
  std::vector<char*> argv{const_cast<char*>(PICPRESS_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int ends[2];
  if (::pipe(ends) != 0) return -1;
  ::close(ends[0]);
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    for (int s : {0, 1, 2}) ::dup2(s == stream ? ends[1] : null, s);
    ::signal(SIGPIPE, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (::chdir(directory.c_str()) == 0) ::execv(PICPRESS_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(ends[1]);
  int status = -1;
  ::waitpid(child, &status, 0);
  return status;
}

// A reader of picpress print's output or messages that has gone is an error of the write, never
// the end of the run by SIGPIPE: messages that cannot be shown are lost and the charts still
// print.
TEST(CommandOutput, AStreamWhoseReaderHasGoneIsAnErrorOfTheWriteNotASignal) {
  struct Case {
    const char* what;
    int stream;
    std::vector<std::string> args;
    int exitCode;
    bool printed;  // out.prn has the chart
  } cases[] = {
      {"the printer's bytes on standard output",
       STDOUT_FILENO,
       {"print", "-p", "fx", "-o", "-", "chart.pic"},
       1,
       false},
      {"the report of a chart that failed",
       STDERR_FILENO,
       {"print", "-p", "fx", "-o", "out.prn", "missing.pic"},
       1,
       false},
      {"the pass's own lines",
       STDERR_FILENO,
       {"print", "-v", "-p", "fx", "-o", "out.prn", "chart.pic"},
       0,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.Write("chart.pic", ReadWholeFile(Sample("LINE.PIC")));
    const int status = WithoutAReader(c.stream, c.args, dir.path());
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    EXPECT_EQ(fs::exists(dir.path() / "out.prn") && fs::file_size(dir.path() / "out.prn") > 0, c.printed);
  }
}

}  // namespace
}  // namespace picpress::test
