// The real picpress and where its output goes: never into one of its own charts, and never
// lost without a word when standard output cannot take it.
#include <gtest/gtest.h>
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

}  // namespace
}  // namespace picpress::test
