// `picpress print` to network printers: every byte of a chart reaches a printer that talks back,
// and a chart that does not reach it all is a failure.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <vector>

#include "child_process.h"
#include "loopback_listener.h"
#include "name_server.h"
#include "test_support.h"

namespace picpress::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using SteadyClock = std::chrono::steady_clock;

// The program with the tests' resolver preloaded: names ending in ".test" are asked of `server`.
ChildSetup AskingNameServer(const SilentNameServer& server) {
  ChildSetup setup;
  setup.env["LD_PRELOAD"] = PICPRESS_TEST_RESOLVER;
  setup.env["PICPRESS_TEST_NAME_SERVER"] = server.Address();
  // A sanitized program would refuse a library loaded before its runtime.
  const char* asan = std::getenv("ASAN_OPTIONS");
  setup.env["ASAN_OPTIONS"] = std::string(asan != nullptr ? asan : "") + ":verify_asan_link_order=0";
  return setup;
}

// BAR on a LaserJet, as `picpress print` writes it to a file.
std::string BarToAFile() {
  TempDir dir;
  const fs::path file = dir.path() / "bar.prn";
  const ChildRun run = Picpress({"print", "-p", "laserjet", "-o", file.string(), Sample("BAR.PIC")});
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  return ReadWholeFile(file);
}

TEST(NetworkPrinterBinary, APrinterThatTalksBackGetsTheWholeChartEveryTime) {
  const std::string whole = BarToAFile();
  ASSERT_GT(whole.size(), 100000u);
  const TalkBack talkers[] = {{16 * 1024, 30ms, 100ms}, {1024 * 1024, 0ms, 0ms}};
  for (const TalkBack& how : talkers) {
    for (int run = 0; run < 3; ++run) {
      SCOPED_TRACE("read pause " + std::to_string(how.readPause.count()) + " ms, run " + std::to_string(run));
      TalkingPrinter printer(how);
      const ChildRun r = Picpress({"print", "-p", "laserjet", "-o", printer.Setting(), Sample("BAR.PIC")});
      EXPECT_EQ(r.ExitCode(), 0) << r.err;
      EXPECT_EQ(r.err, "");
      // The checks' connections (at the start and before the chart) bring nothing.
      const std::vector<std::string> got = printer.Ended(3, 10s);
      ASSERT_EQ(got.size(), 3u);
      EXPECT_TRUE(got[2] == whole) << got[2].size() << " bytes of " << whole.size();
    }
  }
}

TEST(NetworkPrinterBinary, APrinterThatResetsMidChartIsAFailureNamingIt) {
  const std::string whole = BarToAFile();
  ASSERT_GT(whole.size(), 100000u);
  // Early, while bytes are still being sent, and late, once the last of them are in the
  // kernel's hands.
  for (const size_t after : {size_t{50000}, whole.size() - 20000}) {
    SCOPED_TRACE("reset after " + std::to_string(after) + " bytes");
    TalkBack how;
    how.resetAfter = after;
    TalkingPrinter printer(how);
    const ChildRun r = Picpress({"print", "-p", "laserjet", "-o", printer.Setting(), Sample("BAR.PIC")});
    EXPECT_EQ(r.ExitCode(), 1) << r.err;
    const std::string head =
        Sample("BAR.PIC") +
        ": Fatal error 25: Device fault - LPT1: network printer 127.0.0.1:" + std::to_string(printer.Port()) +
        ": the connection broke (";
    EXPECT_NE(r.err.find(head), std::string::npos) << r.err;
  }
}

TEST(NetworkPrinterBinary, ANameServerThatNeverAnswersCostsTheCheckTwoSecondsAndNoMore) {
  SilentNameServer server;
  const ChildSetup setup = AskingNameServer(server);
  ChildSetup listing = setup;
  listing.env["PICPRESS_LPT1"] = "socket://printer.test";
  // The two commands wait out the same bound side by side.
  auto portsStart = SteadyClock::now();
  auto portsTook = portsStart - portsStart;
  std::future<ChildRun> portsRun = std::async(std::launch::async, [&listing, &portsStart, &portsTook] {
    portsStart = SteadyClock::now();
    ChildRun run = Picpress({"ports"}, listing);
    portsTook = SteadyClock::now() - portsStart;
    return run;
  });
  const auto start = SteadyClock::now();
  const ChildRun print =
      Picpress({"print", "-p", "fx", "-o", "socket://printer.test", Sample("BAR.PIC")}, setup);
  const auto took = SteadyClock::now() - start;
  const ChildRun ports = portsRun.get();
  EXPECT_EQ(print.ExitCode(), 1);
  EXPECT_EQ(print.err,
            "picpress: socket://printer.test (network printer): not ready: no answer to the name's lookup "
            "within 2 s\n");
  EXPECT_GE(took, 1900ms);
  EXPECT_LT(took, 3500ms);
  EXPECT_GE(server.Queries(), 1) << "the program asked the tests' server";

  EXPECT_EQ(ports.ExitCode(), 0);
  EXPECT_NE(ports.out.find("not ready: no answer to the name's lookup within 2 s"), std::string::npos)
      << ports.out;
  EXPECT_LT(portsTook, 3500ms);
}

TEST(NetworkPrinterBinary, AnEndingSignalDuringTheLookupEndsTheRunAtOnceWithItsCode) {
  const std::pair<int, int> signals[] = {{SIGINT, 130}, {SIGTERM, 143}, {SIGHUP, 129}};
  for (const auto& [signo, code] : signals) {
    SCOPED_TRACE(signo);
    SilentNameServer server;
    ChildSetup setup = AskingNameServer(server);
    SteadyClock::time_point sent;
    setup.whileRunning = [&server, &sent, signo = signo](pid_t pid) {
      // Once the lookup is under way: the server has the query.
      EXPECT_GE(server.Queries(5000), 1);
      sent = SteadyClock::now();
      ::kill(pid, signo);
    };
    const ChildRun r =
        Picpress({"print", "-p", "fx", "-o", "socket://printer.test", Sample("BAR.PIC")}, setup);
    const auto took = SteadyClock::now() - sent;
    EXPECT_EQ(r.ExitCode(), code) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_LT(took, 1s);
  }
}

TEST(NetworkPrinterBinary, APrinterThatTakesNoMoreOfTheEndIsAFailureAfterFiveSeconds) {
  // BAR on an Epson FX fits in what the kernel holds for the printer: every byte is sent, and
  // the printer reads none of them.
  TalkBack how;
  how.chunk = 0;
  how.smallBuffer = true;
  TalkingPrinter printer(how);
  const auto start = SteadyClock::now();
  const ChildRun r = Picpress({"print", "-p", "fx", "-o", printer.Setting(), Sample("BAR.PIC")});
  const auto took = SteadyClock::now() - start;
  EXPECT_EQ(r.ExitCode(), 1);
  EXPECT_EQ(r.err, "picpress: " + Sample("BAR.PIC") +
                       ": Fatal error 24: Device timeout - LPT1: network printer 127.0.0.1:" +
                       std::to_string(printer.Port()) +
                       ": the printer did not take the end of the chart within 5 s (Connection timed out)\n");
  EXPECT_GE(took, 5s);
  EXPECT_LT(took, 7s);
}

}  // namespace
}  // namespace picpress::test
