// The dialogue on a real terminal with a network printer whose name server never answers: the
// check costs its 2 s and no more, and an ending signal during the lookup ends the run at once.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "name_server.h"
#include "platform/pc/program_end.h"
#include "test_support.h"
#include "tmux_support.h"

namespace picpress::test {
namespace {

using namespace std::chrono_literals;
using SteadyClock = std::chrono::steady_clock;

const char* const kFirstQuestion = "Select  0)Epson  1)LaserJet :";

// LPT1 is a network printer by name; the program's resolver asks `server`.
TmuxOptions AskingNameServer(const SilentNameServer& server) {
  TmuxOptions options;
  options.env["PICPRESS_LPT1"] = "socket://printer.test";
  options.env["LD_PRELOAD"] = PICPRESS_TEST_RESOLVER;
  options.env["PICPRESS_TEST_NAME_SERVER"] = server.Address();
  const char* asan = std::getenv("ASAN_OPTIONS");
  options.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return options;
}

class NetworkTmuxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveTmux()) GTEST_SKIP() << "tmux is not installed: the terminal runs are skipped";
    dir.Write("BAR.PIC", ReadWholeFile(std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / "BAR.PIC"));
  }
  // A LaserJet at 300 dpi, then BAR: the port check begins.
  void UpToTheCheck(const TmuxPicpress& pane) const {
    ASSERT_TRUE(pane.WaitFor(kFirstQuestion)) << pane.Screen();
    pane.Keys("1 Enter 0 Enter Enter BAR Enter");
  }
  TempDir dir;
};

TEST_F(NetworkTmuxTest, ASilentNameServerCostsTheCheckItsBoundAndTheReportSaysWhy) {
  SilentNameServer server;
  TmuxPicpress pane(dir, AskingNameServer(server));
  UpToTheCheck(pane);
  ASSERT_GE(server.Queries(10000), 1) << pane.Screen();
  const auto asked = SteadyClock::now();
  ASSERT_TRUE(pane.WaitFor("Printer off!")) << pane.Screen();
  EXPECT_LT(SteadyClock::now() - asked, 3s);
  // Ignore: the open's lookup has no answer either, and the report says so.
  pane.Keys("i Enter y Enter");
  ASSERT_TRUE(pane.WaitFor("within 2 s")) << pane.Screen();
  std::string screen;
  for (const std::string& line : Lines(pane.Screen())) screen += line;
  EXPECT_NE(screen.find("network printer printer.test:9100: no answer to the name's lookup within 2 s"),
            std::string::npos)
      << pane.Screen();
  EXPECT_EQ(pane.WaitForExit(), kExitFatal);
}

TEST_F(NetworkTmuxTest, CtrlCAndSigtermDuringTheLookupEndTheRunAtOnce) {
  for (const bool key : {true, false}) {
    SCOPED_TRACE(key ? "Ctrl-C" : "SIGTERM");
    SilentNameServer server;
    TmuxPicpress pane(dir, AskingNameServer(server));
    UpToTheCheck(pane);
    ASSERT_GE(server.Queries(10000), 1) << pane.Screen();
    const pid_t pid = pane.ProgramPid();
    ASSERT_GT(pid, 0);
    const auto sent = SteadyClock::now();
    if (key) {
      pane.Keys("C-c");
    } else {
      ASSERT_EQ(::kill(pid, SIGTERM), 0);
    }
    EXPECT_EQ(pane.WaitForExit(), key ? 130 : 143);
    EXPECT_LT(SteadyClock::now() - sent, 1s);
    EXPECT_EQ(pane.Screen().find("Printer off!"), std::string::npos) << pane.Screen();
  }
}

}  // namespace
}  // namespace picpress::test
