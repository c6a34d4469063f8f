// The dialogue on a real terminal, printing to a CUPS queue whose scheduler stops reading in
// the middle of the chart: Esc stops the page and SIGTERM ends the run, each within about a
// second, and the job is cancelled.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "cups_proxy.h"
#include "cups_scheduler.h"
#include "loopback_listener.h"
#include "port_run_support.h"
#include "test_support.h"
#include "tmux_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

constexpr char kQueue[] = "tmux-queue";

class TmuxCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the terminal runs are skipped";
    if (FindCupsProgram("cupsd").empty()) GTEST_SKIP() << "cupsd is not installed (Debian: cups-daemon)";
    scheduler = std::make_unique<PrivateCupsScheduler>();
    ASSERT_TRUE(scheduler->Running()) << scheduler->Problem();
    ASSERT_EQ(scheduler->AddRawQueue(kQueue, printer.Port()), "") << scheduler->Log();
    dir.Write("BAR.PIC", SampleBytes("BAR.PIC"));
  }

  TempDir dir;
  LoopbackPrinter printer;
  std::unique_ptr<PrivateCupsScheduler> scheduler;
};

TEST_F(TmuxCups, EscStopsThePageAndSigtermEndsTheRunWhileTheSchedulerReadsNothing) {
  struct Stop {
    const char* name;
    bool byEsc;
    int exitCode;
  } stops[] = {{"Esc", true, 0}, {"SIGTERM", false, 143}};
  size_t jobs = 0;
  for (const Stop& s : stops) {
    SCOPED_TRACE(s.name);
    StallingProxy stalling(scheduler->Socket(), 200 * 1024);
    TmuxOptions options;
    options.env = {{"PICPRESS_LPT1", std::string("cups:") + kQueue}, {"CUPS_SERVER", stalling.Server()}};
    TmuxPicpress pane(dir, options);
    ASSERT_TRUE(pane.WaitFor("Select  0)Epson  1)LaserJet :")) << pane.Screen();
    pane.Keys("1 Enter 0 Enter Enter");
    ASSERT_TRUE(pane.WaitFor("Enter PIC filename:")) << pane.Screen();
    pane.Keys("BAR Enter Enter y Enter");
    ASSERT_TRUE(stalling.WaitForStall(20000)) << pane.Screen();
    // Long enough for every buffer on the way to fill, and the program to wait.
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(pane.WaitForLastLine("Printing")) << pane.Screen();
    const auto start = std::chrono::steady_clock::now();
    if (s.byEsc) {
      pane.Keys("Escape");
      ASSERT_TRUE(pane.WaitForLastLine("Enter PIC filename:")) << pane.Screen();
      EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
      pane.Keys("Enter");
    } else {
      ASSERT_EQ(::kill(pane.ProgramPid(), SIGTERM), 0);
    }
    EXPECT_EQ(pane.WaitForExit(), s.exitCode) << pane.Screen();
    if (!s.byEsc) {
      EXPECT_LT(std::chrono::steady_clock::now() - start, 2500ms);
    }
    ++jobs;
    EXPECT_EQ(scheduler->JobStates(), std::vector<std::string>(jobs, "canceled")) << scheduler->Log();
  }
}

}  // namespace
}  // namespace picpress::test
