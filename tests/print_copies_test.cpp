// Copies and titles of `picpress print`: the options as the parser reads them, N passes of each
// chart to a file, and one job with its title and CUPS's own copies on a queue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>

#include "child_process.h"
#include "control/command_line.h"
#include "cups_scheduler.h"
#include "loopback_listener.h"
#include "port_run_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

std::string Bar() {
  return (std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / "BAR.PIC").string();
}

TEST(PrintCopies, TheOptionsAsTheParserReadsThem) {
  struct Case {
    std::vector<std::string> args;
    int copies;
    std::string title;
    std::string error;  // "" when the line is right
  } cases[] = {
      {{}, 1, "", ""},
      {{"--copies", "3"}, 3, "", ""},
      {{"--copies=9999", "--title=Q3 sales"}, 9999, "Q3 sales", ""},
      {{"--title", "B\xc3\xbcro"}, 1, "B\xc3\xbcro", ""},
      {{"--copies", "0"}, 1, "", "--copies wants a number from 1 to 9999, not '0'"},
      {{"--copies", "10000"}, 1, "", "--copies wants a number from 1 to 9999, not '10000'"},
      {{"--copies", "-2"}, 1, "", "--copies wants a number from 1 to 9999, not '-2'"},
      {{"--copies", "two"}, 1, "", "--copies wants a number from 1 to 9999, not 'two'"},
      {{"--title", "a\x1b[2Jb"}, 1, "", "--title wants at most 255 bytes and no control characters"},
      {{"--title", std::string(256, 't')},
       1,
       "",
       "--title wants at most 255 bytes and no control characters"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"print", "-p", "fx"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    args.push_back("BAR.PIC");
    const Command command = ParseCommandLine(args);
    SCOPED_TRACE(args[3]);
    if (!c.error.empty()) {
      EXPECT_EQ(command.kind, CommandKind::Wrong);
      EXPECT_EQ(command.error, c.error);
      continue;
    }
    ASSERT_EQ(command.kind, CommandKind::Print) << command.error;
    EXPECT_EQ(command.print.copies, c.copies);
    EXPECT_EQ(command.print.title, c.title);
  }
}

// A destination that cannot make copies gets each chart as many times as asked, in order.
TEST(PrintCopies, AFileGetsEachChartNTimes) {
  TempDir dir;
  const std::string out = (dir.path() / "out.prn").string();
  const ChildRun run =
      RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "--copies", "3", "-o", out, Bar()});
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  const std::string bar = BarStream();
  EXPECT_TRUE(ReadWholeFile(out) == bar + bar + bar) << ReadWholeFile(out).size() << " bytes";
}

class CupsCopies : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindCupsProgram("cupsd").empty()) GTEST_SKIP() << "cupsd is not installed (Debian: cups-daemon)";
    scheduler = std::make_unique<PrivateCupsScheduler>();
    ASSERT_TRUE(scheduler->Running()) << scheduler->Problem();
    ASSERT_EQ(scheduler->AddRawQueue("office", printer.Port()), "") << scheduler->Log();
  }
  LoopbackPrinter printer;
  std::unique_ptr<PrivateCupsScheduler> scheduler;
};

// One job per chart, named by --title or the chart's name, whose copies CUPS makes: the printer
// gets the chart's stream that many times, and picpress sent it once.
TEST_F(CupsCopies, AQueueMakesTheCopiesOfOneJobWithItsTitle) {
  const ChildRun titled = RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "cups:office",
                                                      "--copies", "2", "--title", "Q3 sales", Bar()});
  EXPECT_EQ(titled.ExitCode(), 0) << titled.err;
  const ChildRun named = RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "cups:office", Bar()});
  EXPECT_EQ(named.ExitCode(), 0) << named.err;
  const std::vector<std::string> jobs = printer.Ended(2, 30s);
  ASSERT_EQ(jobs.size(), 2u) << scheduler->Log();
  const std::string bar = BarStream();
  EXPECT_TRUE(jobs[0] == bar + bar) << jobs[0].size() << " bytes";
  EXPECT_TRUE(jobs[1] == bar) << jobs[1].size() << " bytes";
  EXPECT_EQ(scheduler->JobTitles(), (std::vector<std::string>{"Q3 sales", "BAR.PIC"}));
}

}  // namespace
}  // namespace picpress::test
