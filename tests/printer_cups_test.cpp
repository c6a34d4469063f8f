// CUPS queues as ports (cups:QUEUE), against a scheduler the tests start: each chart a raw job
// whose bytes reach the queue's device unchanged, the port check on ready, stopped, rejecting
// and missing queues, the reports of a refused job and of a scheduler that is not there, and a
// scheduler that stops reading mid-job or answers nothing.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <thread>

#include "child_process.h"
#include "cups_proxy.h"
#include "cups_scheduler.h"
#include "loopback_listener.h"
#include "platform/linux/cups_queue.h"
#include "platform/linux/port_listing.h"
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

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

// Points this process's libcups, and the programs it starts, at `server` while it lives, and
// back at what was named before.
class CupsServerNamed {
 public:
  explicit CupsServerNamed(const std::string& server) {
    const char* before = ::getenv("CUPS_SERVER");
    if (before != nullptr) before_ = before;
    ::setenv("CUPS_SERVER", server.c_str(), 1);
    cupsSetServer(server.c_str());
  }
  ~CupsServerNamed() {
    if (before_.empty()) {
      ::unsetenv("CUPS_SERVER");
      cupsSetServer(nullptr);
    } else {
      ::setenv("CUPS_SERVER", before_.c_str(), 1);
      cupsSetServer(before_.c_str());
    }
  }
  CupsServerNamed(const CupsServerNamed&) = delete;
  CupsServerNamed& operator=(const CupsServerNamed&) = delete;

 private:
  std::string before_;
};

// The scripted host, whose waits for the printer before the proxy has stalled are plain waits
// for the connection: the script's keys come only once the scheduler has stopped reading.
class StallHost : public ScriptedHost {
 public:
  explicit StallHost(const StallingProxy& proxy) : proxy_(proxy) {}
  PrinterWait WaitForPrinter(const Machine& machine, OutputDevice& device,
                             std::optional<Milliseconds> deadline) override {
    if (!deadline && !proxy_.Stalled() && std::chrono::steady_clock::now() < giveUp_) {
      pollfd p{device.Readiness().descriptor, POLLOUT, 0};
      ::poll(&p, 1, 100);
      return PrinterWait::Ready;
    }
    if (!stallFelt) stallFelt = std::chrono::steady_clock::now();
    return ScriptedHost::WaitForPrinter(machine, device, deadline);
  }
  // When the program first waited for the stalled scheduler.
  std::optional<std::chrono::steady_clock::time_point> stallFelt;

 private:
  const StallingProxy& proxy_;
  std::chrono::steady_clock::time_point giveUp_ = std::chrono::steady_clock::now() + 20s;
};

std::string Bar() {
  return (std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / "BAR.PIC").string();
}

constexpr size_t kStallAfter = 200 * 1024;  // of BAR's 346,003 bytes

// A raw queue whose scheduler each case reaches through a proxy of its own, which stops reading
// each connection after kStallAfter bytes.
using StalledScheduler = CupsQueue;

struct StallStop {
  const char* name;
  uint8_t key;  // 0: the news of a signal instead
  int exitCode;
  const char* lastLine;
};

TEST_F(StalledScheduler, EscStopsThePageTheSignalsEndTheRunAndEachJobIsCancelled) {
  const StallStop stops[] = {{"Esc", kEscKey, kExitOk, "Enter PIC filename:"},
                             {"Ctrl-C", kBreakKey, kExitInterrupted, "Printing"},
                             {"SIGTERM", 0, 143, "Printing"},
                             {"SIGHUP", 0, 129, "Printing"}};
  size_t jobs = 0;
  for (const StallStop& s : stops) {
    SCOPED_TRACE(s.name);
    StallingProxy stalling(scheduler->Socket(), kStallAfter);
    CupsServerNamed named(stalling.Server());
    StallHost host(stalling);
    host.realPorts = ports;
    ScriptBar(host);
    host.Type("\r").Type("y\r");
    if (s.key != 0)
      host.PressWhilePrinterWaits(Ascii(s.key));
    else
      host.EndWhilePrinterWaits(s.exitCode);
    if (s.exitCode == kExitOk) host.Type("\r");
    const RunResult r = RunWith(host, kShortGrace);
    const auto ended = std::chrono::steady_clock::now();
    EXPECT_TRUE(stalling.Stalled());
    EXPECT_EQ(r.exitCode, s.exitCode) << r.screen;
    EXPECT_EQ(host.KeysLeft(), 0u);
    EXPECT_EQ(Lines(r.screen).back(), s.lastLine) << r.screen;
    // The device's grace, then the cancel over a connection of its own.
    ASSERT_TRUE(host.stallFelt.has_value());
    EXPECT_LT(ended - *host.stallFelt, 2500ms);
    // The job is taken back, not left pending with half a document.
    ++jobs;
    EXPECT_EQ(scheduler->JobStates(), std::vector<std::string>(jobs, "canceled")) << scheduler->Log();
  }
  // Nothing reached the printer.
  EXPECT_EQ(printer.Taken(), 0u);
}

// The real binary: once the scheduler has stopped reading, SIGINT and SIGTERM end the run within
// about a second (the device's grace) with 128 + n, and the job is cancelled.
TEST_F(StalledScheduler, TheCommandLineEndsOnASignalWithItsCodeAndCancelsTheJob) {
  const std::string bar = (std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / "BAR.PIC").string();
  struct Ending {
    int signal;
    int exitCode;
  } endings[] = {{SIGINT, 130}, {SIGTERM, 143}};
  size_t jobs = 0;
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.signal);
    StallingProxy stalling(scheduler->Socket(), kStallAfter);
    std::chrono::steady_clock::time_point sent;
    ChildSetup setup;
    setup.env["CUPS_SERVER"] = stalling.Server();
    setup.whileRunning = [&](pid_t pid) {
      EXPECT_TRUE(stalling.WaitForStall(20000));
      // Long enough for every buffer on the way to fill.
      std::this_thread::sleep_for(300ms);
      sent = std::chrono::steady_clock::now();
      ::kill(pid, e.signal);
    };
    const ChildRun run = RunBinary(
        PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", std::string("cups:") + kQueue, bar}, setup);
    const auto took = std::chrono::steady_clock::now() - sent;
    EXPECT_EQ(run.ExitCode(), e.exitCode) << run.err;
    EXPECT_EQ(run.err.find("Fatal error"), std::string::npos) << run.err;
    EXPECT_LT(took, 2500ms);
    ++jobs;
    EXPECT_EQ(scheduler->JobStates(), std::vector<std::string>(jobs, "canceled")) << scheduler->Log();
  }
}

// A scheduler that stops reading a few KB before the end of the document: every byte was
// offered, but the job cannot end, and a chart that did not reach the queue is no success.
TEST_F(StalledScheduler, OneThatStopsJustBeforeTheEndIsAFailureAndTheJobIsCancelled) {
  StallingProxy stalling(scheduler->Socket(), 330 * 1024);
  ChildSetup setup;
  setup.env["CUPS_SERVER"] = stalling.Server();
  const ChildRun run = RunBinary(
      PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", std::string("cups:") + kQueue, Bar()}, setup);
  EXPECT_TRUE(stalling.Stalled());
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_EQ(run.err, "picpress: " + Bar() + ": Fatal error 24: Device timeout - LPT1: CUPS queue " + kQueue +
                         ": the scheduler took nothing for 1 s; the job was cancelled\n");
  EXPECT_EQ(scheduler->JobStates(), std::vector<std::string>{"canceled"}) << scheduler->Log();
}

// A scheduler that takes the connection and never answers: the check gives up at its bound and
// says so, in place of libcups's "Success".
TEST(FrozenCupsScheduler, TheCheckEndsAtItsBoundWithTheReason) {
  FrozenScheduler frozen;
  CupsServerNamed named(frozen.Server());
  const auto start = std::chrono::steady_clock::now();
  // Above the second libcups waits for a "100 Continue" without asking the bound.
  const CupsTimes times{1200ms, 300ms, 1200ms};
  const ReachCheck check = CheckCupsQueue("office", times);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(check.ready);
  EXPECT_EQ(check.reason, "the CUPS scheduler at " + frozen.Server() + " did not answer within 1200 ms");
  EXPECT_GE(took, times.check);
  EXPECT_LT(took, times.check + 700ms);
  // A job is not made either, and the report says why.
  OsError error;
  EXPECT_EQ(OpenCupsQueue("office", error, {}, times), nullptr);
  EXPECT_EQ(error.number, ETIMEDOUT);
  EXPECT_EQ(error.reason,
            "CUPS queue office: the CUPS scheduler at " + frozen.Server() + " did not answer within 1200 ms");
}

// The bound at its real value, through the command line: 2 s, as a network printer's.
TEST(FrozenCupsScheduler, PrintGivesUpAfterTwoSecondsNamingTheSilentScheduler) {
  FrozenScheduler frozen;
  const std::string bar = (std::filesystem::path(PICPRESS_SOURCE_DIR) / "samples" / "BAR.PIC").string();
  ChildSetup setup;
  setup.env["CUPS_SERVER"] = frozen.Server();
  const auto start = std::chrono::steady_clock::now();
  const ChildRun run =
      RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "cups:office", bar}, setup);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_EQ(run.err, "picpress: cups:office (CUPS queue): not ready: the CUPS scheduler at " +
                         frozen.Server() + " did not answer within 2 s\n");
  EXPECT_GE(took, kCupsCheckBound);
  EXPECT_LT(took, kCupsCheckBound + 1500ms);
}

}  // namespace
}  // namespace picpress::test

namespace picpress::test {
namespace {

using namespace std::chrono_literals;

// What a user acts on: the scheduler that refuses connections and the one that is not there.
TEST(CupsSchedulerAway, TheReasonsSayWhatHappened) {
  TempDir dir;
  const std::string refusing = "127.0.0.1:" + std::to_string(RefusingPort());
  const std::string missing = (dir.path() / "no-cupsd.sock").string();
  // A label longer than 63 characters: the resolver refuses the name without asking any server.
  const std::string unknown = std::string(64, 'a') + ".invalid";
  struct Case {
    std::string server;
    std::string reason;
  } cases[] = {
      {refusing, "the CUPS scheduler at " + refusing + " refuses connections (is cupsd running?)"},
      {missing, "no CUPS scheduler at " + missing + " (No such file or directory)"},
      {unknown, "the CUPS server name " + unknown + " is not known"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.server);
    CupsServerNamed named(c.server);
    const ReachCheck check = CheckCupsQueue("office");
    EXPECT_FALSE(check.ready);
    EXPECT_EQ(check.reason, c.reason);
    OsError error;
    EXPECT_EQ(OpenCupsQueue("office", error), nullptr);
    EXPECT_EQ(error.reason, "CUPS queue office: " + c.reason);
  }
}

// A queue name with control characters reaches neither the terminal nor the listing raw.
TEST(CupsQueueNames, ControlCharactersAreShownEscaped) {
  const std::string setting =
      "cups:a\x1b]0;owned\x07"
      "b";
  const std::string shown = "cups:a\\x1b]0;owned\\x07b";
  const std::string problem =
      "\"a\\x1b]0;owned\\x07b\" is no CUPS queue name (no blanks, / \\ # ? or quotes)";
  EXPECT_EQ(PortLine(LinuxPrinterPorts({{'1', setting}}).Inspect('1')),
            "LPT1: " + shown + " (CUPS queue, from PICPRESS_LPT1): not understood: " + problem);
  const ChildRun run = RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", setting, Bar()});
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_EQ(run.err, "picpress: " + shown + " (CUPS queue): not understood: " + problem + "\n");
}

// Two raw queues, each with a printer of its own; the scheduler's default is `second`.
class TwoQueues : public ::testing::Test {
 protected:
  void SetUp() override {
    if (FindCupsProgram("cupsd").empty()) GTEST_SKIP() << "cupsd is not installed (Debian: cups-daemon)";
    scheduler = std::make_unique<PrivateCupsScheduler>();
    ASSERT_TRUE(scheduler->Running()) << scheduler->Problem();
    ASSERT_EQ(scheduler->AddRawQueue("first", first.Port()), "") << scheduler->Log();
    ASSERT_EQ(scheduler->AddRawQueue("second", second.Port()), "") << scheduler->Log();
    // The children inherit no destination of this process's: an empty one would be a name.
    for (const char* name : {"LPDEST", "PRINTER"}) {
      if (const char* value = ::getenv(name)) saved[name] = value;
      ::unsetenv(name);
    }
  }
  void TearDown() override {
    for (const auto& [name, value] : saved) ::setenv(name.c_str(), value.c_str(), 1);
  }
  // A child that reads no lpoptions of the user's or the system's.
  ChildSetup Child(std::map<std::string, std::string> env = {}) const {
    ChildSetup setup;
    setup.env = {{"CUPS_SERVER", scheduler->Socket()},
                 {"HOME", home.path().string()},
                 {"CUPS_SERVERROOT", home.path().string()}};
    for (const auto& [name, value] : env) setup.env[name] = value;
    return setup;
  }

  std::map<std::string, std::string> saved;
  TempDir home;
  LoopbackPrinter first;
  LoopbackPrinter second;
  std::unique_ptr<PrivateCupsScheduler> scheduler;
};

TEST_F(TwoQueues, CupsWithoutANameIsTheDefaultDestinationAsLpFindsIt) {
  ASSERT_EQ(scheduler->Run({"lpadmin", "-d", "second"}).exitCode, 0);
  struct Case {
    const char* name;
    std::map<std::string, std::string> env;
    LoopbackPrinter* printer;
  } cases[] = {
      {"the scheduler's default", {}, &second},
      {"LPDEST", {{"LPDEST", "first"}}, &first},
      {"PRINTER", {{"PRINTER", "first"}}, &first},
      {"LPDEST before PRINTER", {{"LPDEST", "second"}, {"PRINTER", "first"}}, &second},
      {"an instance of LPDEST", {{"LPDEST", "first/draft"}}, &first},
      {"PRINTER=lp is no name", {{"PRINTER", "lp"}}, &second},
  };
  size_t firstJobs = 0;
  size_t secondJobs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ChildRun run =
        RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "cups:", Bar()}, Child(c.env));
    EXPECT_EQ(run.ExitCode(), 0) << run.err;
    size_t& jobs = c.printer == &first ? firstJobs : secondJobs;
    ++jobs;
    const std::vector<std::string> got = c.printer->Ended(jobs, 30s);
    ASSERT_EQ(got.size(), jobs) << scheduler->Log();
    EXPECT_TRUE(got.back() == BarStream()) << got.back().size() << " bytes";
  }
}

TEST_F(TwoQueues, WithoutADefaultTheCheckSaysHowToNameOne) {
  const ChildRun run = RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "cups:", Bar()}, Child());
  EXPECT_EQ(run.ExitCode(), 1);
  EXPECT_EQ(
      run.err,
      "picpress: cups: (CUPS queue): not ready: no default CUPS destination (lpadmin -d QUEUE, lpoptions -d "
      "QUEUE or LPDEST names one)\n");
  // A default that is stopped is named in the reason.
  ASSERT_EQ(scheduler->Run({"cupsdisable", "first"}).exitCode, 0);
  const ChildRun stopped = RunBinary(PICPRESS_BINARY, {"print", "-p", "laserjet", "-o", "cups:", Bar()},
                                     Child({{"LPDEST", "first"}}));
  EXPECT_EQ(stopped.ExitCode(), 1);
  EXPECT_EQ(stopped.err.rfind("picpress: cups: (CUPS queue): not ready: the default destination first: the "
                              "queue is stopped",
                              0),
            0u)
      << stopped.err;
}

TEST_F(TwoQueues, PortsListsTheSchedulersQueuesWithTheirState) {
  ASSERT_EQ(scheduler->Run({"lpadmin", "-d", "second"}).exitCode, 0);
  ASSERT_EQ(scheduler->Run({"cupsreject", "first"}).exitCode, 0);
  const ChildRun run = RunBinary(PICPRESS_BINARY, {"ports"}, Child());
  EXPECT_EQ(run.ExitCode(), 0) << run.err;
  std::vector<std::string> lines = Lines(run.out);
  ASSERT_GE(lines.size(), 2u) << run.out;
  lines.erase(lines.begin(), lines.end() - 2);
  EXPECT_EQ(lines,
            (std::vector<std::string>{"cups:first (CUPS queue): not ready: the queue does not accept jobs",
                                      "cups:second (CUPS queue, the default destination): ready"}))
      << run.out;
}

}  // namespace
}  // namespace picpress::test
