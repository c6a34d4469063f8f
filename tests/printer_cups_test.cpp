// CUPS queues as ports (cups:QUEUE), against a scheduler the tests start: each chart a raw job
// whose bytes reach the queue's device unchanged, the port check on ready, stopped, rejecting
// and missing queues, and the reports of a refused job and of a scheduler that is not there.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>

#include "child_process.h"
#include "cups_scheduler.h"
#include "loopback_listener.h"
#include "platform/linux/cups_queue.h"
#include "platform/linux/printer_ports.h"
#include "port_run_support.h"
#include "printer_test_support.h"
#include "test_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

constexpr char kQueue[] = "picpress-test";

bool Ready(uint8_t status) {
  return (status & 0x08) != 0;
}

// A scheduler with one raw queue, kQueue, whose device is a printer on 127.0.0.1; LPT1 is
// mapped to the queue.
class CupsQueue : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindCupsProgram("cupsd").empty()) GTEST_SKIP() << "cupsd is not installed (Debian: cups-daemon)";
    scheduler = std::make_unique<PrivateCupsScheduler>();
    ASSERT_TRUE(scheduler->Running()) << scheduler->Problem();
    const std::string problem = scheduler->AddRawQueue(kQueue, printer.Port());
    ASSERT_EQ(problem, "") << scheduler->Log();
  }
  void TearDown() override { scheduler.reset(); }
  void Command(const std::string& name, const std::string& queue = kQueue) {
    const CupsCommand run = scheduler->Run({name, queue});
    ASSERT_EQ(run.exitCode, 0) << name << ": " << run.output;
  }

  LoopbackPrinter printer;
  std::unique_ptr<PrivateCupsScheduler> scheduler;
  LinuxPrinterPorts ports{{{'1', std::string("cups:") + kQueue}}};
};

TEST_F(CupsQueue, EachChartIsARawJobThatReachesThePrinterByteForByte) {
  ScriptedHost captured;
  ScriptBar(captured);
  captured.AddFile("LINE.PIC", SampleBytes("LINE.PIC"));
  captured.Type("\r").Type("y\r").Type("LINE\r\r").Type("n\r").Type("\r");
  const RunResult want = RunWith(captured);
  ASSERT_EQ(want.exitCode, kExitOk) << want.screen;

  ScriptedHost host;
  host.realPorts = ports;
  ScriptBar(host);
  host.AddFile("LINE.PIC", SampleBytes("LINE.PIC"));
  host.Type("\r").Type("y\r").Type("LINE\r\r").Type("n\r").Type("\r");
  const RunResult got = RunWith(host);
  ASSERT_EQ(got.exitCode, kExitOk) << got.screen;
  EXPECT_EQ(got.screen, want.screen);

  // One job per chart, in order; the first one up to its end block and form feed.
  const std::vector<std::string> jobs = printer.Ended(2, 30s);
  ASSERT_EQ(jobs.size(), 2u) << scheduler->Log();
  EXPECT_TRUE(jobs[0] + jobs[1] == captured.printed["LPT1"])
      << jobs[0].size() << " + " << jobs[1].size() << " bytes of " << captured.printed["LPT1"].size();
  ASSERT_GT(jobs[0].size(), 5u);
  EXPECT_EQ(jobs[0].substr(jobs[0].size() - 5), kEsc + "*rB\f");
}

// The program loads libcups only when a queue is used: the real binary, from the command line.
TEST_F(CupsQueue, TheCommandLineSendsAChartToAQueueByName) {
  const std::string bar = (std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / "BAR.PIC").string();
  const ChildRun run =
      RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", std::string("cups:") + kQueue, bar});
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  const std::vector<std::string> jobs = printer.Ended(1, 30s);
  ASSERT_EQ(jobs.size(), 1u) << scheduler->Log();
  EXPECT_TRUE(jobs[0] == BarStream()) << jobs[0].size() << " bytes";

  const ChildRun missing =
      RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "cups:no-such-queue", bar});
  EXPECT_EQ(missing.ExitCode(), 1);
  EXPECT_EQ(missing.err,
            "picpress: cups:no-such-queue (CUPS queue): not ready: The printer or class does not exist.\n");
}

TEST_F(CupsQueue, ThePortCheckPassesOnlyForAQueueThatExistsAcceptsJobsAndIsNotStopped) {
  struct Look {
    const char* command;  // run before the look; "" for none
    bool ready;
    const char* reason;
  };
  const Look looks[] = {
      {"", true, ""},           {"cupsdisable", false, "the queue is stopped"},
      {"cupsenable", true, ""}, {"cupsreject", false, "the queue does not accept jobs"},
      {"cupsaccept", true, ""},
  };
  Machine m;
  ports.FillPortTable(m);
  EXPECT_EQ(m.BiosWord(0x08), 0x378);
  for (const Look& look : looks) {
    SCOPED_TRACE(look.command);
    if (*look.command != '\0') Command(look.command);
    const ReachCheck check = CheckCupsQueue(kQueue);
    EXPECT_EQ(check.ready, look.ready);
    EXPECT_EQ(check.reason.rfind(look.reason, 0), 0u) << check.reason;
    EXPECT_EQ(Ready(ports.ReadStatus(0x378)), look.ready);
  }
  const ReachCheck missing = CheckCupsQueue("no-such-queue");
  EXPECT_FALSE(missing.ready);
  EXPECT_EQ(missing.reason, "The printer or class does not exist.");
  EXPECT_FALSE(Ready(LinuxPrinterPorts({{'1', "cups:no-such-queue"}}).ReadStatus(0x378)));
}

TEST_F(CupsQueue, AStoppedQueueIsPrinterOffAndRetryPrintsOnceItIsStarted) {
  Command("cupsdisable");
  ScriptedHost host;
  host.realPorts = ports;
  ScriptBar(host);
  host.Then([this] { Command("cupsenable"); }).Type("r").Type("\r").Type("y\r").Type("\r");
  const RunResult r = RunWith(host);
  ASSERT_EQ(r.exitCode, kExitOk) << r.screen;
  std::vector<std::string> lines = Lines(r.screen);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Printer off!... Abort,Ignore,Retry"), 1) << r.screen;
  const std::vector<std::string> jobs = printer.Ended(1, 30s);
  ASSERT_EQ(jobs.size(), 1u) << scheduler->Log();
  EXPECT_TRUE(jobs[0] == BarStream()) << jobs[0].size() << " bytes";
}

TEST_F(CupsQueue, AJobTheQueueRefusesIsAFatalReportInCupsWords) {
  Command("cupsreject");
  ScriptedHost host;
  host.realPorts = ports;
  ScriptBar(host);
  host.Type("i").Type("\r").Type("y\r");
  const RunResult r = RunWith(host);
  EXPECT_EQ(r.exitCode, kExitFatal);
  EXPECT_NE(r.screen.find("Printer off!"), std::string::npos) << r.screen;
  // What CUPS said, as libcups gives it.
  OsError error;
  EXPECT_FALSE(ports.Open("LPT1", error));
  EXPECT_EQ(error.number, ENODEV);
  const std::string cupsWords = cupsLastErrorString();
  EXPECT_NE(cupsWords.find("not accepting jobs"), std::string::npos) << cupsWords;
  EXPECT_EQ(error.reason, "CUPS queue picpress-test: " + cupsWords);
  EXPECT_EQ(ReportOnScreen(r.screen), "Fatal error 68: Device unavailable - LPT1: " + error.reason);
  // No job was made, nor one left waiting for its document.
  const CupsCommand jobs = scheduler->Run({"lpstat", "-W", "all", "-o"});
  EXPECT_EQ(jobs.exitCode, 0);
  EXPECT_EQ(jobs.output, "");
}

TEST(CupsQueueWithoutScheduler, ReadsNotReadyAndTheOpenNamesTheMissingScheduler) {
  TempDir dir;
  const std::string socket = (dir.path() / "no-scheduler.sock").string();
  ::setenv("CUPS_SERVER", socket.c_str(), 1);
  cupsSetServer(socket.c_str());
  LinuxPrinterPorts ports({{'1', "cups:office"}});
  const ReachCheck check = CheckCupsQueue("office");
  const bool ready = Ready(ports.ReadStatus(0x378));
  OsError error;
  const bool opened = ports.Open("LPT1", error) != nullptr;
  ::unsetenv("CUPS_SERVER");
  cupsSetServer(nullptr);

  EXPECT_FALSE(check.ready);
  EXPECT_EQ(check.reason, "no CUPS scheduler at " + socket + " (No such file or directory)");
  EXPECT_FALSE(ready);
  EXPECT_FALSE(opened);
  EXPECT_EQ(error.number, EHOSTDOWN);
  EXPECT_EQ(error.reason, "CUPS queue office: " + check.reason);
}

}  // namespace
}  // namespace picpress::test
